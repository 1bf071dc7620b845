#include "platform/dos/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

// Decodes one UTF-8 sequence that must fill the whole text; U+FFFD when it is malformed.
char32_t DecodeWholeUtf8(std::string_view text) {
    if (text.empty()) return U'\uFFFD';
    const auto lead = static_cast<unsigned char>(text[0]);
    // A stray continuation byte, 80-BF, is given size 2 here and is then turned away by the C2
    // limit below, together with the overlong leads C0 and C1.
    const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The text must be exactly as long as its lead byte says, so a glyph with bytes missing or
    // left over fails as well.
    if (text.size() != size || (size > 1 && lead < 0xC2)) return U'\uFFFD';
    char32_t c = size == 1 ? lead : lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return U'\uFFFD';
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

TEST(Cp437Glyph, PicturesForControlBytesAndKnownGlyphs) {
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0, U' '},          {1, U'\u263A'},   {7, U'\u2022'},   {8, U'\u25D8'},   {9, U'\u25CB'},
        {10, U'\u25D9'},    {13, U'\u266A'},  {27, U'\u2190'},  {32, U' '},       {65, U'A'},
        {126, U'~'},        {127, U'\u2302'}, {128, U'\u00C7'}, {155, U'\u00A2'}, {158, U'\u20A7'},
        {176, U'\u2591'},   {177, U'\u2592'}, {179, U'\u2502'}, {186, U'\u2551'}, {196, U'\u2500'},
        {201, U'\u2554'},   {205, U'\u2550'}, {218, U'\u250C'}, {219, U'\u2588'}, {224, U'\u03B1'},
        {225, U'\u00DF'},   {249, U'\u2219'}, {250, U'\u00B7'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.byte));
        EXPECT_EQ(Cp437Glyph[c.byte], c.glyph);
        // The table entry and its UTF-8 form are compared with the same expected value, so a fault
        // in the encoding shows apart from one in the table.
        EXPECT_EQ(DecodeWholeUtf8(Cp437GlyphUtf8(c.byte)), c.glyph);
    }
}

TEST(Cp437Glyph, EveryByteIsOneDistinctPrintableCodePointInValidUtf8) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const char32_t glyph = Cp437Glyph[b];
        // Together with the next check this keeps out both control ranges, 00-1F and 7F-9F.
        // U+00A0, the glyph of byte 255, is just outside them.
        EXPECT_GE(glyph, U' ');
        EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "a C0 or C1 control";
        EXPECT_EQ(DecodeWholeUtf8(Cp437GlyphUtf8(static_cast<std::uint8_t>(b))), glyph);
        // Byte 0 is left out because it shares the blank with byte 32; the remaining glyphs must
        // all differ, or the way back would be ambiguous.
        if (b != 0) {
            EXPECT_TRUE(seen.insert(glyph).second) << "glyph shared with another byte";
        }
    }
}

TEST(UnicodeToCp437, EveryGlyphLeadsBackToItsByte) {
    // Starts at 1, since the glyph of byte 0 leads back to 32.
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        EXPECT_EQ(UnicodeToCp437(Cp437Glyph[b]), std::optional<std::uint8_t>(b));
    }
}

TEST(UnicodeToCp437, AsciiAlternatesAndCodePointsWithoutAByte) {
    struct Case {
        char32_t codePoint;
        std::optional<std::uint8_t> byte;
    };
    // Control code points have no byte even though the bytes of the same number do have pictures:
    // byte 13 is found through U+266A, not through U+000D. U+00A0 leads to 255, not to the
    // ordinary blank.
    const Case cases[] = {
        {U' ', 32},         {U'a', 97},         {U'~', 126},        {U'\u00E9', 130},   {U'\u03B2', 225},
        {U'\u03BC', 230},   {U'\u2126', 234},   {U'\u2208', 238},   {U'\u03D5', 237},   {U'\u00A0', 255},
        {0x00, std::nullopt}, {0x0D, std::nullopt}, {0x1B, std::nullopt}, {0x7F, std::nullopt},
        {U'\u20AC', std::nullopt}, {U'\u00E3', std::nullopt}, {0x1F600, std::nullopt}, {0x10FFFF, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code point " + std::to_string(c.codePoint));
        EXPECT_EQ(UnicodeToCp437(c.codePoint), c.byte);
    }
}

TEST(Utf8ToCp437, EveryByteGoesThereAndBack) {
    std::string all;
    // Byte 0 would come back as 32, so the text begins with byte 1. It includes the control bytes,
    // which pass because their pictures are converted, not their numbers.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string bytes, failure;
    // ASSERT ends the test here on failure, with the reason printed, as comparing a partial result
    // would say little.
    ASSERT_TRUE(Utf8ToCp437(Cp437ToUtf8(all), bytes, failure)) << failure;
    EXPECT_EQ(bytes, all);
}

TEST(Utf8ToCp437, BrokenUtf8ControlsAndCharactersWithoutAByteAreNamed) {
    struct Case {
        std::string_view text;
        std::string_view failure;
    };
    // The broken sequences fail at different checks. A lone C3 lacks its second byte, C0 is no
    // valid lead, ED A0 80 decodes to the surrogate D800h, and F4 90 80 80 to 110000h, just past
    // the limit. In C3 A9 FF the first character is good, so the loop must also check later ones.
    const Case cases[] = {
        {"\xC3", "not valid UTF-8"},                // cut short
        {"a\x80", "not valid UTF-8"},               // continuation without a lead
        {"\xC0\xA0", "not valid UTF-8"},           // overlong blank
        {"\xE0\x80\xA0", "not valid UTF-8"},      // overlong, three bytes
        {"\xED\xA0\x80", "not valid UTF-8"},      // a surrogate
        {"\xF4\x90\x80\x80", "not valid UTF-8"}, // beyond U+10FFFF
        {"\xC3\xA9\xFF", "not valid UTF-8"},
        {"tab\there", "control character U+0009"},
        {"\x7F", "control character U+007F"},
        {"5 \u20AC", "U+20AC '\u20AC' has no code page 437 form"},
        {"\U0001F600", "U+1F600 '\U0001F600' has no code page 437 form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        std::string bytes, failure;
        EXPECT_FALSE(Utf8ToCp437(c.text, bytes, failure));
        // The whole message is compared, so a change to its wording in Utf8ToCp437 has to be made
        // here too.
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(AsciiStandIn, EveryByteGetsPrintableAscii) {
    for (int b = 0; b < 256; ++b) {
        const char c = AsciiStandIn(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
        // Printable ASCII must stay itself; the other bytes need only be printable here, and the
        // next test pins some of their values.
        if (b >= 32 && b < 127) {
            EXPECT_EQ(c, static_cast<char>(b)) << "byte " << b;
        }
    }
}

TEST(AsciiStandIn, LookAlikes) {
    struct Case {
        std::uint8_t byte;
        char standIn;
    };
    // Single and double lines stay apart, 196 as "-" and 205 as "=", while corners and crossings
    // of both kinds become "+".
    const Case cases[] = {
        {0, ' '},   {1, 'o'},   {27, '<'},  {127, '^'}, {130, 'e'}, {154, 'U'}, {176, '#'},
        {177, '#'}, {178, '#'}, {219, '#'}, {179, '|'}, {186, '|'}, {196, '-'}, {205, '='},
        {201, '+'}, {218, '+'}, {197, '+'}, {225, 'B'}, {249, '.'}, {254, '*'}, {255, ' '},
    };
    for (const Case& c : cases) EXPECT_EQ(AsciiStandIn(c.byte), c.standIn) << "byte " << int(c.byte);
}

TEST(LineDrawingName, BoxPiecesOnly) {
    struct Case {
        std::uint8_t byte;
        std::optional<char> name;
    };
    // Single and double pieces share a name, as with 196 and 205. Bytes 178 and 219 lie just
    // outside the range on either side, and 113 is the letter "q" itself, which must not be taken
    // for a line piece.
    const Case cases[] = {
        {179, 'x'}, {186, 'x'}, {196, 'q'}, {205, 'q'}, {218, 'l'}, {201, 'l'}, {213, 'l'}, {191, 'k'},
        {187, 'k'}, {192, 'm'}, {200, 'm'}, {217, 'j'}, {188, 'j'}, {195, 't'}, {204, 't'}, {180, 'u'},
        {185, 'u'}, {193, 'v'}, {202, 'v'}, {194, 'w'}, {203, 'w'}, {197, 'n'}, {206, 'n'}, {216, 'n'},
        {178, std::nullopt}, {219, std::nullopt}, {113, std::nullopt}, {0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LineDrawingName(c.byte), c.name) << "byte " << int(c.byte);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// What a code page 437 terminal gets: its own bytes, and for the bytes it takes
// as controls a picture it shows; 128-159 too where they may be C1 controls.
TEST(Cp437SafeByte, KeepsPrintableBytesAndReplacesControls) {
    // Both settings run through the same checks, because the flag may change 128-159 and nothing
    // else.
    for (bool c1AsLookAlikes : {false, true}) {
        SCOPED_TRACE(c1AsLookAlikes ? "128-159 as look-alikes" : "128-159 raw");
        for (int b = 0; b < 256; ++b) {
            const std::uint8_t sent = Cp437SafeByte(static_cast<std::uint8_t>(b), c1AsLookAlikes);
            // This holds for all 256 bytes under both settings; the branches below add what is
            // known about each range.
            EXPECT_TRUE(sent >= 32 && sent != 127) << "byte " << b << " goes out as control " << int(sent);
            const bool c1 = b >= 128 && b < 160;
            if (c1AsLookAlikes && c1) {
                // A look-alike is ASCII, so it must lie below 127. The exact letters are checked
                // in the table at the end.
                EXPECT_LT(sent, 127) << "byte " << b;
            } else if ((b >= 32 && b < 127) || (b >= 128 && b < 255)) {
                EXPECT_EQ(sent, b);
            }
        }
        EXPECT_EQ(Cp437SafeByte(0, c1AsLookAlikes), ' ');
        EXPECT_EQ(Cp437SafeByte(255, c1AsLookAlikes), ' ');
        EXPECT_EQ(Cp437SafeByte(7, c1AsLookAlikes), 249);   // • as ∙
        EXPECT_EQ(Cp437SafeByte(16, c1AsLookAlikes), '>');  // ►
        EXPECT_EQ(Cp437SafeByte(27, c1AsLookAlikes), '<');  // ←
        EXPECT_EQ(Cp437SafeByte(127, c1AsLookAlikes), '^');  // ⌂
        // 160 is the first byte after the C1 range, so it shows that the replacement stops at 159.
        EXPECT_EQ(Cp437SafeByte(0xA0, c1AsLookAlikes), 0xA0);  // á, no control anywhere
    }
    struct Case {
        std::uint8_t byte;
        char lookAlike;
    };
    // NEL, DCS, CSI, ST, OSC and the ends of the range.
    const Case cases[] = {{0x80, 'C'}, {0x85, 'a'}, {0x90, 'E'}, {0x9B, 'c'}, {0x9C, 'L'}, {0x9D, 'Y'}, {0x9F, 'f'}};
    // Each byte is sent both ways: 9Bh becomes "c" where C1 controls are possible and stays 9Bh
    // where they are not.
    for (const Case& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.byte));
        EXPECT_EQ(Cp437SafeByte(c.byte, true), c.lookAlike);
        EXPECT_EQ(Cp437SafeByte(c.byte, false), c.byte);
    }
}

}  // namespace
}  // namespace platform
