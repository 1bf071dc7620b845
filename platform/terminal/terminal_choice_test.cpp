/*
 * Checks the choice of colours and character set by handing fixed terminal facts to
 * ChooseTerminalOutput and comparing what comes back, so no real terminal or environment is
 * needed. One table drives a parameterised test of the colour level and the charset; a second,
 * shorter table covers the look-alike flag, which the first leaves unchecked. The remaining tests
 * cover the option values and the charset taken from a locale name. The tests share only constant
 * data, so their order does not matter.
 */
#include "platform/terminal/terminal_choice.h"

#include <optional>
#include <ostream>
#include <utility>

#include <gtest/gtest.h>

namespace platform {
namespace {

// acsc of a PC ANSI entry (lines as code page 437 bytes) and of xterm.
constexpr const char* Cp437Lines = "j\xd9k\xbfl\xdam\xc0n\xc5q\xc4t\xc3u\xb4v\xc1w\xc2x\xb3";
// Each letter is paired with itself here, so q is followed by q and not by byte 196, and the line
// drawing does not count as code page 437. The choice looks at these pairs only for cons25 names
// that have a terminfo entry.
constexpr const char* VtLines = "jjkkllmmnnqqttuuvvwwxx";
// cons25l1's Latin-1 console draws them elsewhere.
constexpr const char* Latin1Lines = "j\x8bk\x8cl\x8dm\x8en\x8fq\x92x\x99";

// The rows fill these members by position, and those of TerminalFacts too, so a member added in
// the middle shifts every value after it. A row that stops before the last fact leaves
// insideGnuScreen false.
struct ChoiceCase {
    const char* rule;
    TerminalFacts facts;
    // An override of the charset can change the colours as well: cp437 on an xterm counts as a BBS
    // terminal and gives 8 colours, while ascii on the same xterm leaves it at 256.
    std::optional<Charset> charsetOverride;
    // An override of the colours leaves the charset alone: direct colour on ansi still goes with
    // code page 437.
    std::optional<ColourLevel> coloursOverride;
    ColourLevel colours;
    Charset charset;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChoiceCase. Without it a failing case would be printed as the raw bytes of the struct instead of
// its rule.
void PrintTo(const ChoiceCase& test, std::ostream* out) { *out << test.rule; }

// Its type is nullopt_t and not an optional, so the one name serves for both the charset and the
// colour override.
constexpr auto None = std::nullopt;
using C = ColourLevel;
using S = Charset;

// term, COLORTERM, has terminfo, colors, RGB/Tc, acsc, locale charset, inside GNU screen.
const ChoiceCase ChoiceCases[] = {
    // Direct colour where the terminal says so.
    {"COLORTERM=truecolor", {"xterm", "truecolor", true, 8, false, VtLines, "UTF-8"}, None, None, C::Direct, S::Utf8},
    {"COLORTERM=24bit", {"xterm-256color", "24bit", true, 256, false, VtLines, "UTF-8"}, None, None, C::Direct, S::Utf8},
    {"terminfo RGB or Tc", {"tmux-256color", "", true, 256, true, VtLines, "UTF-8"}, None, None, C::Direct, S::Utf8},
    {"colors of 2^24", {"xterm-direct", "", true, 1 << 24, false, VtLines, "UTF-8"}, None, None, C::Direct, S::Utf8},
    {"COLORTERM passed on into GNU screen", {"screen-256color", "truecolor", true, 256, false, VtLines, "UTF-8", true},
     None, None, C::TwoFiftySix, S::Utf8},
    {"GNU screen whose terminfo says RGB", {"screen-256color", "truecolor", true, 256, true, VtLines, "UTF-8", true},
     None, None, C::Direct, S::Utf8},
    {"tmux inside GNU screen", {"tmux-256color", "truecolor", true, 256, false, VtLines, "UTF-8", true}, None, None,
     C::Direct, S::Utf8},
    {"other COLORTERM words", {"xterm", "yes", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    // 256 colours for the xterm family even where terminfo says 8 or 16.
    {"xterm", {"xterm", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"xterm-color", {"xterm-color", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"xterm-16color", {"xterm-16color", "", true, 16, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"putty", {"putty", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"screen", {"screen", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    // Inside GNU screen its entry's count: screen folds the others into the
    // outer terminal's, brown and red into one red.
    {"TERM=screen inside GNU screen", {"screen", "", true, 8, false, VtLines, "UTF-8", true}, None, None, C::Eight,
     S::Utf8},
    {"screen-256color inside GNU screen", {"screen-256color", "", true, 256, false, VtLines, "UTF-8", true}, None,
     None, C::TwoFiftySix, S::Utf8},
    {"tmux", {"tmux", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"rxvt", {"rxvt", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"konsole", {"konsole", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"gnome", {"gnome", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"vte", {"vte", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"terminfo says 256", {"foot", "", true, 256, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"a 256color name", {"putty-256color", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::TwoFiftySix,
     S::Utf8},
    // What the terminal has where that is all it has.
    {"rxvt-unicode's 88", {"rxvt-unicode", "", true, 88, false, VtLines, "UTF-8"}, None, None, C::Sixteen, S::Utf8},
    {"16 outside the family", {"aterm", "", true, 16, false, VtLines, "UTF-8"}, None, None, C::Sixteen, S::Utf8},
    {"Linux console", {"linux", "", true, 8, false, VtLines, "UTF-8"}, None, None, C::Eight, S::Utf8},
    {"vt220 without colors", {"vt220", "", true, -1, false, VtLines, "UTF-8"}, None, None, C::Eight, S::Utf8},
    {"xterm-mono", {"xterm-mono", "", true, -1, false, VtLines, "UTF-8"}, None, None, C::Monochrome, S::Utf8},
    {"no colours", {"wy50", "", true, -1, false, "", "UTF-8"}, None, None, C::Monochrome, S::Utf8},
    // Code page 437: the locale, then the PC ANSI types, with 8 colours and bold.
    // The locale's code page 437 (luit) keeps the terminal's own colours.
    {"locale IBM437", {"xterm", "", true, 8, false, VtLines, "IBM437"}, None, None, C::TwoFiftySix, S::Cp437},
    {"locale cp437", {"xterm-256color", "truecolor", true, 256, false, VtLines, "cp437"}, None, None, C::Direct,
     S::Cp437},
    {"Linux console, locale IBM437", {"linux", "", true, 8, false, VtLines, "IBM437"}, None, None, C::Eight,
     S::Cp437},
    {"ansi", {"ansi", "", true, 8, false, Cp437Lines, "UTF-8"}, None, None, C::Eight, S::Cp437},
    {"pcansi-25", {"pcansi-25", "", true, 8, false, Cp437Lines, "UTF-8"}, None, None, C::Eight, S::Cp437},
    {"ansi.sys", {"ansi.sys", "", true, 8, false, Cp437Lines, "C"}, None, None, C::Eight, S::Cp437},
    {"ansi80x25", {"ansi80x25", "", true, 8, false, Cp437Lines, "UTF-8"}, None, None, C::Eight, S::Cp437},
    {"ansi-bbs unknown", {"ansi-bbs", "", false, 8, false, "", "UTF-8"}, None, None, C::Eight, S::Cp437},
    {"syncterm", {"syncterm", "truecolor", false, 8, false, "", "UTF-8"}, None, None, C::Eight, S::Cp437},
    {"cons25", {"cons25", "", true, 8, false, Cp437Lines, "UTF-8"}, None, None, C::Eight, S::Cp437},
    {"cons25l1 is Latin-1", {"cons25l1", "", true, 8, false, Latin1Lines, "ISO-8859-1"}, None, None, C::Eight,
     S::Ascii},
    {"ansi-m is no PC ANSI name", {"ansi-m", "", true, -1, false, "", "UTF-8"}, None, None, C::Monochrome, S::Utf8},
    // Everything else as before: UTF-8 from the locale, else ASCII.
    {"locale utf8", {"xterm", "", true, 8, false, VtLines, "utf8"}, None, None, C::TwoFiftySix, S::Utf8},
    {"locale C", {"xterm", "", true, 8, false, VtLines, "ANSI_X3.4-1968"}, None, None, C::TwoFiftySix, S::Ascii},
    // The overrides win, each on its own.
    {"--charset=utf-8 on ansi", {"ansi", "", true, 8, false, Cp437Lines, "UTF-8"}, S::Utf8, None, C::Eight, S::Utf8},
    {"--charset=cp437 on xterm", {"xterm", "", true, 8, false, VtLines, "UTF-8"}, S::Cp437, None, C::Eight, S::Cp437},
    {"--charset=ascii", {"xterm", "", true, 8, false, VtLines, "UTF-8"}, S::Ascii, None, C::TwoFiftySix, S::Ascii},
    {"--colours=8 on xterm", {"xterm", "truecolor", true, 8, false, VtLines, "UTF-8"}, None, C::Eight, C::Eight,
     S::Utf8},
    {"--colours=direct on ansi", {"ansi", "", true, 8, false, Cp437Lines, "UTF-8"}, None, C::Direct, C::Direct,
     S::Cp437},
    {"--colours=16 on linux", {"linux", "", true, 8, false, VtLines, "UTF-8"}, None, C::Sixteen, C::Sixteen, S::Utf8},
};

// Empty, as the choice needs no set-up; it only ties the parameterised test to its table of cases.
class TerminalChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Runs once for each row of the table.
TEST_P(TerminalChoice, FollowsItsRule) {
    const ChoiceCase& test = GetParam();
    TerminalOutput output = ChooseTerminalOutput(test.facts, test.charsetOverride, test.coloursOverride);
    // Compared by name so that a failure shows words such as "direct" and "256". This also works
    // for Monochrome, as the spelling table has "none" for it although no option value selects it.
    EXPECT_EQ(ColourLevelName(output.colours), ColourLevelName(test.colours));
    EXPECT_EQ(CharsetName(output.charset), CharsetName(test.charset));
}

// The tests are numbered by the position of their row, as in
// Rules/TerminalChoice.FollowsItsRule/0, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rules, TerminalChoice, ::testing::ValuesIn(ChoiceCases));

// Bytes 128-159 are C1 controls to an 8-bit terminal that is no PC ANSI one:
// raw only where the terminal shows them as glyphs or the user said it does.
TEST(TerminalChoice, CodePage437FromTheLocaleOnAnotherTerminalDrawsC1BytesAsLookAlikes) {
    // No colours here: the flag depends on the charset, on whether it was overridden and on
    // whether the terminal is a PC ANSI one.
    struct Case {
        const char* rule;
        TerminalFacts facts;
        std::optional<Charset> charsetOverride;
        bool lookAlikes;
    };
    // The flag needs three things at once, and the false rows each break at least one. The
    // locale's IBM437 on xterm meets them all; on ansi the terminal type rules it out; with cp437
    // asked for, the override does, though the locale says IBM437 as well; and with UTF-8 or ASCII
    // the output is not code page 437 at all.
    const Case cases[] = {
        {"xterm, locale IBM437", {"xterm", "", true, 8, false, VtLines, "IBM437"}, None, true},
        {"Linux console, locale CP437", {"linux", "", true, 8, false, VtLines, "CP437"}, None, true},
        {"ansi, locale IBM437", {"ansi", "", true, 8, false, Cp437Lines, "IBM437"}, None, false},
        {"ansi, locale UTF-8", {"ansi", "", true, 8, false, Cp437Lines, "UTF-8"}, None, false},
        {"syncterm", {"syncterm", "", false, 8, false, "", "UTF-8"}, None, false},
        {"cons25", {"cons25", "", true, 8, false, Cp437Lines, "IBM437"}, None, false},
        {"--charset=cp437 on xterm", {"xterm", "", true, 8, false, VtLines, "IBM437"}, S::Cp437, false},
        {"UTF-8", {"xterm", "", true, 8, false, VtLines, "UTF-8"}, None, false},
        {"ASCII", {"linux", "", true, 8, false, VtLines, "ANSI_X3.4-1968"}, None, false},
    };
    for (const Case& c : cases) {
        // The cases share one test, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(ChooseTerminalOutput(c.facts, c.charsetOverride, None).c1AsLookAlikes, c.lookAlikes);
    }
}

TEST(TerminalChoiceNames, TheOptionValuesAndNothingElse) {
    EXPECT_EQ(CharsetNamed("cp437"), Charset::Cp437);
    EXPECT_EQ(CharsetNamed("utf-8"), Charset::Utf8);
    EXPECT_EQ(CharsetNamed("ascii"), Charset::Ascii);
    // Option values match letter for letter, unlike the charset of a locale, where case, '-' and
    // '_' are ignored.
    EXPECT_EQ(CharsetNamed("CP437"), std::nullopt);
    EXPECT_EQ(CharsetNamed(""), std::nullopt);
    EXPECT_EQ(ColourLevelNamed("direct"), ColourLevel::Direct);
    EXPECT_EQ(ColourLevelNamed("256"), ColourLevel::TwoFiftySix);
    EXPECT_EQ(ColourLevelNamed("16"), ColourLevel::Sixteen);
    EXPECT_EQ(ColourLevelNamed("8"), ColourLevel::Eight);
    // The spelling table does hold "none", so it is the early return in ColourLevelNamed that
    // refuses it; a plain search of the table would find Monochrome.
    EXPECT_EQ(ColourLevelNamed("none"), std::nullopt);
    EXPECT_EQ(ColourLevelNamed("24"), std::nullopt);
}

TEST(TerminalChoiceNames, TheCharsetOfALocaleName) {
    // In "de_DE.utf8@euro" the part after the dot is "utf8@euro", and cutting at the '@' leaves
    // "utf8", in the spelling it came in. Without a dot the whole name counts only if it is itself
    // a known charset, so "UTF-8" is returned but "C" and "en_US" give nothing.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"en_US.UTF-8", "UTF-8"}, {"de_DE.utf8@euro", "utf8"}, {"UTF-8", "UTF-8"},
        {"xx.IBM437", "IBM437"},  {"C", ""},                  {"en_US", ""},
        {"POSIX", ""},            {"", ""},
    };
    // The locale is added to the message because several cases expect the same empty result.
    for (auto [locale, charset] : cases) EXPECT_EQ(CharsetOfLocaleName(locale), charset) << locale;
}

}  // namespace
}  // namespace platform
