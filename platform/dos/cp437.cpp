#include "platform/dos/cp437.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/files/message_quote.h"
#include "platform/files/utf8.h"

namespace platform {

// The IBM PC character set as the display adapter drew it: the bytes below 32
// and 127 are pictures too, never controls.
constexpr std::array<char32_t, 256> Cp437Glyph = {
    U'\u0020', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 00
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 08
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 10
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 18
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',      // 20
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',       // 28
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',       // 30
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',       // 38
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',       // 40
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',       // 48
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',       // 50
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',       // 58
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',       // 60
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',       // 68
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',       // 70
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',  // 78
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // A8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // B8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // C8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // D8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // E8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // F8
};

namespace {

// Other code points that mean the same picture: Greek beta for the sharp s, the
// ohm sign, Greek mu for the micro sign, the element-of sign, the open phi.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 5> Cp437Alternates = {{
    {U'\u03B2', 225}, {U'\u2126', 234}, {U'\u03BC', 230}, {U'\u2208', 238}, {U'\u03D5', 237},
}};

// Code point -> byte, sorted by code point. Byte 0 is left out: a typed blank is 32.
constexpr auto Cp437ByCodePoint = [] {
    // Room for bytes 1 to 255 and the alternates, filled exactly; a spare entry would stay as code
    // point 0 and be sorted to the front.
    std::array<std::pair<char32_t, std::uint8_t>, 255 + Cp437Alternates.size()> table{};
    std::size_t n = 0;
    // Bytes 0 and 32 share U+0020. With byte 0 included, its pair would sort first and the search
    // would turn a blank into 0.
    for (unsigned b = 1; b < 256; ++b) table[n++] = {Cp437Glyph[b], static_cast<std::uint8_t>(b)};
    for (const auto& alternate : Cp437Alternates) table[n++] = alternate;
    // Pairs compare by code point first, the order the binary search in UnicodeToCp437 needs.
    std::sort(table.begin(), table.end());
    return table;
}();

// ASCII look-alikes; '?' where there is none.
constexpr std::string_view StandInsBelow32 = " oo****o#o#????*><|!PS-|^v><L-^v";
constexpr char StandIn127 = '^';
// Indexed by byte - 128, sixteen to a row. The backslash in the A0 row keeps two question marks
// and "!" from forming a trigraph; it adds no character.
constexpr std::string_view StandInsAbove127 =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--?\?!<>"  // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSoutFOOd8oen"   // E0
    "=+><||/~o..vn2* ";  // F0
// A look-alike added or dropped by mistake would shift all that follow, so the lengths are fixed
// here.
static_assert(StandInsBelow32.size() == 32 && StandInsAbove127.size() == 128);

// Stand-ins for 0-31 on a code page 437 terminal: a picture of the same kind
// above 127 where there is one (bullets 249, blocks 219 and 220, corner 192),
// else the ASCII look-alike.
constexpr auto Cp437StandInsBelow32 = [] {
    std::array<std::uint8_t, 32> table{};
    // Every entry starts as its ASCII look-alike; the assignments below replace five of them.
    for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<std::uint8_t>(StandInsBelow32[b]);
    table[7] = 249;   // bullet
    table[8] = 219;   // inverse bullet: a full block
    table[10] = 219;  // inverse circle
    table[22] = 220;  // black rectangle: lower half block
    table[28] = 192;  // right angle: the corner piece
    return table;
}();

constexpr std::uint8_t FirstBoxPiece = 179;
// Letters of the VT100 line-drawing set for bytes 179 to 218. Double and mixed pieces take the
// letter of the single piece of the same shape: 179 and 186 are both "x", a vertical line. Byte
// 196 is at index 17, "q", the horizontal line.
constexpr std::string_view BoxPieceNames = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(BoxPieceNames.size() == 218 - 179 + 1);

}  // namespace

constexpr std::array<Utf8Bytes, 256> Cp437Utf8 = [] {
    std::array<Utf8Bytes, 256> table{};
    // Bytes below 32 become pictures here as well: byte 1 gives the three bytes of U+263A, not a
    // control.
    for (std::size_t b = 0; b < table.size(); ++b) table[b] = EncodeUtf8(Cp437Glyph[b]);
    return table;
}();

// Several code points may give one byte: U+00DF and U+03B2 both give 225, which is written back as
// U+00DF.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint) {
    auto it = std::lower_bound(Cp437ByCodePoint.begin(), Cp437ByCodePoint.end(), codePoint,
                               [](const auto& entry, char32_t c) { return entry.first < c; });
    // The search stops at the first entry not below the code point, which may be a larger one or
    // the end, so equality has to be checked.
    if (it == Cp437ByCodePoint.end() || it->first != codePoint) return std::nullopt;
    return it->second;
}

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) text += Cp437GlyphUtf8(static_cast<std::uint8_t>(byte));
    return text;
}

// Stops at the first character it cannot convert. On false, `failure` holds the reason and `bytes`
// the part converted before it; on true, `failure` is left as it was.
bool Utf8ToCp437(std::string_view text, std::string& bytes, std::string& failure) {
    bytes.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto [codePoint, length] = DecodeUtf8(text.substr(i));
        // Must return here: with a length of 0 the loop would never advance.
        if (length == 0) {
            failure = "not valid UTF-8";
            return false;
        }
        std::string_view character = text.substr(i, length);
        char hex[16];
        // At least four digits, as code points are usually written. Unicode ends at U+10FFFF, so
        // eight characters and the terminator fit.
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint));
        // The table has no entry for these code points, so they would fail below too. Refusing
        // them here gives a clearer reason that names the control by number instead of quoting it.
        if (codePoint < 0x20 || codePoint == 0x7F) {
            failure = std::string("control character ") + hex;
            return false;
        }
        // The result may still hold bytes below 32 or 127, from picture characters: U+2665 gives
        // 3.
        std::optional<std::uint8_t> byte = UnicodeToCp437(codePoint);
        if (!byte) {
            failure = std::string(hex) + " " + Quoted(character) + " has no code page 437 form";
            return false;
        }
        bytes += static_cast<char>(*byte);
        i += length;
    }
    return true;
}

char AsciiStandIn(std::uint8_t byte) {
    if (byte < 32) return StandInsBelow32[byte];
    if (byte < 127) return static_cast<char>(byte);
    if (byte == 127) return StandIn127;
    // Byte 196, a horizontal line, is at index 68, the fifth character of the C0 row: "-".
    return StandInsAbove127[byte - 128];
}

std::uint8_t Cp437SafeByte(std::uint8_t byte, bool c1AsLookAlikes) {
    if (byte < 32) return Cp437StandInsBelow32[byte];
    if (byte == 127) return static_cast<std::uint8_t>(StandIn127);
    // No lower bound is needed: 32 to 126 come back from AsciiStandIn unchanged. With the flag,
    // byte 130 becomes "e"; without it, it stays 130.
    if (c1AsLookAlikes && byte < 160) return static_cast<std::uint8_t>(AsciiStandIn(byte));
    // Byte 255 is the no-break space, sent as a plain blank.
    return byte == 255 ? ' ' : byte;
}

std::optional<char> LineDrawingName(std::uint8_t byte) {
    // The length of the names sets the upper end: 179 + 40 = 219 is the first byte past the box
    // pieces, a full block.
    if (byte < FirstBoxPiece || byte >= FirstBoxPiece + BoxPieceNames.size()) return std::nullopt;
    return BoxPieceNames[byte - FirstBoxPiece];
}

}  // namespace platform
