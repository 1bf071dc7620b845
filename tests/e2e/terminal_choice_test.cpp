// The colours and the charset lastuser-setup chooses for each kind of terminal,
// as the first frame of the setup screen shows them: the SGR it sends for the
// labels, the colours read back from the terminal, and the glyph bytes.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/cp437.h"
#include "platform/terminal/renderer.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/vga_colours.h"

namespace {

using e2e::ProgramDirectory;
using e2e::PtyOptions;
using e2e::PtySession;
using Level = platform::ColourLevel;

// Starts the program on a pseudo-terminal with a chosen TERM, environment and argument list, then
// judges it by the raw bytes it sent and by the cells the terminal made of them. Table rows and
// inline rows alike pass through OptionsFor, which turns them into session options; what a test
// still wants to change must be set before the PtySession is built from them. The colour and
// charset tables drive parameterised tests, while the locale, bad-value and GNU screen tests write
// their rows in place. Every case has its own ProgramDirectory, so no files carry over between
// cases.
struct TerminalRow {
    const char* what;
    const char* term;
    // NAME=value strings, also used for LC_ALL, LOCPATH and STY.
    std::vector<std::string> environment;  // COLORTERM, LASTUSER_*
    std::vector<std::string> arguments;
};

// Appends the row's variables to those the fixture already supplies. The code page of the emulated
// terminal is left to the caller, since it depends on the expected result and not on the row.
PtyOptions OptionsFor(const ProgramDirectory& dir, const TerminalRow& row) {
    PtyOptions options = dir.Options(row.arguments);
    options.term = row.term;
    options.environment.insert(options.environment.end(), row.environment.begin(), row.environment.end());
    // A value in the shell that runs the tests would otherwise override the choice being tested.
    // Rows such as LASTUSER_COLOURS=256 name the same variable in `environment`, and their
    // expected results need that entry to win over the unset.
    options.unset.push_back("LASTUSER_CHARSET");
    options.unset.push_back("LASTUSER_COLOURS");
    return options;
}

// ---------------------------------------------------------------------------
// Colours

struct ColourRow {
    TerminalRow terminal;
    Level level;
    // Compared byte for byte with what is sent, so the order of the SGR parameters matters.
    const char* labelSgr;  // the 7Fh labels: bright white on light grey
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourRow; without it a failing row would be printed as raw bytes.
void PrintTo(const ColourRow& row, std::ostream* out) { *out << row.terminal.what; }

// Each label sequence begins with 0, a reset, so no attribute of the previous cell carries over.
constexpr const char* DirectLabel = "\x1b[0;38;2;255;255;255;48;2;170;170;170m";
// In the 256-colour palette 231 is the white corner of the cube (16 + 36*5 + 6*5 + 5), and 248 is
// the grey 8 + 10*(248 - 232) = 168, the closest grey step to 170.
constexpr const char* Xterm256Label = "\x1b[0;38;5;231;48;5;248m";
constexpr const char* SixteenLabel = "\x1b[0;97;47m";
// With eight colours there is no code for bright white, so it is bold (1) plus white (37), where
// the sixteen-colour form uses 97.
constexpr const char* EightLabel = "\x1b[0;1;37;47m";

// The expected precedence is the command line, then LASTUSER_COLOURS, then COLORTERM, then TERM.
// Two cases go against the obvious reading: xterm-color and xterm-16color still get 256 colours,
// and COLORTERM does not count when STY shows that GNU screen stands in between.
const ColourRow ColourRows[] = {
    {{"COLORTERM=truecolor", "xterm", {"COLORTERM=truecolor"}, {}}, Level::Direct, DirectLabel},
    {{"COLORTERM=24bit", "xterm-256color", {"COLORTERM=24bit"}, {}}, Level::Direct, DirectLabel},
    {{"terminfo RGB", "xterm-direct", {}, {}}, Level::Direct, DirectLabel},
    {{"xterm", "xterm", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"xterm-color", "xterm-color", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"xterm-16color", "xterm-16color", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"xterm-256color", "xterm-256color", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"putty", "putty", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"screen", "screen", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"COLORTERM passed on into GNU screen", "screen-256color", {"COLORTERM=truecolor", "STY=4242.pts-1.bbs"}, {}},
     Level::TwoFiftySix, Xterm256Label},
    {{"tmux", "tmux", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"rxvt", "rxvt", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"konsole", "konsole", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"gnome", "gnome", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"vte", "vte", {}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"rxvt-unicode (88 colours)", "rxvt-unicode", {}, {}}, Level::Sixteen, SixteenLabel},
    {{"Linux console", "linux", {}, {}}, Level::Eight, EightLabel},
    {{"vt220", "vt220", {}, {}}, Level::Eight, EightLabel},
    {{"ansi", "ansi", {}, {}}, Level::Eight, EightLabel},
    {{"--colours=16 on xterm", "xterm", {}, {"--colours=16"}}, Level::Sixteen, SixteenLabel},
    {{"--colors=8 over COLORTERM", "xterm", {"COLORTERM=truecolor"}, {"--colors=8"}}, Level::Eight, EightLabel},
    {{"--colours=direct on linux", "linux", {}, {"--colours=direct"}}, Level::Direct, DirectLabel},
    {{"LASTUSER_COLOURS=256 on linux", "linux", {"LASTUSER_COLOURS=256"}, {}}, Level::TwoFiftySix, Xterm256Label},
    {{"the command line over LASTUSER_COLOURS", "linux", {"LASTUSER_COLOURS=256"}, {"--colours=16"}}, Level::Sixteen,
     SixteenLabel},
};

// Cells of the setup screen in each of its attributes.
struct ColourCell {
    const char* what;
    int x, y;
    // A VGA attribute: text colour in the low four bits, background above. 0x7F is text 15 on
    // background 7, and 0x71 is text 1 on the same background.
    std::uint8_t attribute;
};
constexpr ColourCell ColourCells[] = {
    {"label", 7, 4, 0x7F},       {"title bar", 2, 1, 0x71},   {"background", 1, 2, 0x07},
    {"value", 32, 4, 0x70},      {"panel shadow", 76, 4, 0x08}, {"sample line", 8, 21, 0x01},
};

class FirstFrameColours : public ::testing::TestWithParam<ColourRow> {};

// Checks both ends: the exact SGR in the output, and the colours the terminal arrived at. The
// cells alone would also accept a different sequence that happens to give the same colours.
TEST_P(FirstFrameColours, AreTheOnesTheTerminalRowAsksFor) {
    const ColourRow& row = GetParam();
    ProgramDirectory dir;
    PtySession pty(OptionsFor(dir, row.terminal));
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    EXPECT_NE(pty.Output().find(row.labelSgr), std::string::npos) << "the labels' SGR is not sent";
    for (const ColourCell& cell : ColourCells)
        EXPECT_EQ(e2e::AttributeFault(pty.CellAt(cell.x, cell.y), cell.attribute, row.level), "") << cell.what;
}

// Test names may hold only letters, digits and underscores, which `what` does not keep to, so the
// index is used. A row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Terminals, FirstFrameColours, ::testing::ValuesIn(ColourRows),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// ---------------------------------------------------------------------------
// Charset

enum class Shown { Cp437, Utf8, Ascii };

struct CharsetRow {
    TerminalRow terminal;
    Shown charset;
};

void PrintTo(const CharsetRow& row, std::ostream* out) { *out << row.terminal.what; }

// An explicit choice wins over TERM and the locale, and the command line wins over
// LASTUSER_CHARSET. The PC ANSI names give code page 437 even when terminfo does not know them;
// cons25l1 is the exception among the cons25 types. For xterm the locale's name decides, whether
// or not that locale is installed.
const CharsetRow CharsetRows[] = {
    {{"ansi", "ansi", {}, {}}, Shown::Cp437},
    {{"pcansi-25", "pcansi-25", {}, {}}, Shown::Cp437},
    {{"ansi.sys", "ansi.sys", {}, {}}, Shown::Cp437},
    {{"ansi80x25", "ansi80x25", {}, {}}, Shown::Cp437},
    {{"cons25", "cons25", {}, {}}, Shown::Cp437},
    {{"ansi-bbs, unknown to terminfo", "ansi-bbs", {}, {}}, Shown::Cp437},
    {{"pcansi type unknown to terminfo", "pcansi-nonesuch", {}, {}}, Shown::Cp437},
    {{"cons25l1 is Latin-1", "cons25l1", {}, {}}, Shown::Utf8},
    {{"xterm", "xterm", {}, {}}, Shown::Utf8},
    {{"locale C", "xterm", {"LC_ALL=C"}, {}}, Shown::Ascii},
    // Over ssh the client's locale often is not installed here: its name counts.
    {{"a UTF-8 locale this system lacks", "xterm", {"LC_ALL=xx_XX.UTF-8"}, {}}, Shown::Utf8},
    {{"a bare UTF-8 in LC_CTYPE", "xterm", {"LC_ALL=", "LC_CTYPE=UTF-8", "LANG=C"}, {}}, Shown::Utf8},
    {{"a Latin-1 locale this system lacks", "xterm", {"LC_ALL=xx_XX.ISO-8859-1"}, {}}, Shown::Ascii},
    {{"--charset=cp437", "xterm", {}, {"--charset=cp437"}}, Shown::Cp437},
    {{"LASTUSER_CHARSET=cp437", "xterm-256color", {"LASTUSER_CHARSET=cp437"}, {}}, Shown::Cp437},
    {{"--charset=utf-8 on ansi", "ansi", {}, {"--charset=utf-8"}}, Shown::Utf8},
    {{"the command line over LASTUSER_CHARSET", "xterm", {"LASTUSER_CHARSET=cp437"}, {"--charset=utf-8"}},
     Shown::Utf8},
    {{"--charset=ascii", "xterm", {}, {"--charset=ascii"}}, Shown::Ascii},
};

// The charset the bytes are in, told by the background's ░ (byte 176).
Shown CharsetOf(const std::string& output) {
    // UTF-8 must be tried first, because 0xB0 can also occur as a continuation byte inside a UTF-8
    // character. Output with neither mark counts as ASCII, even when nothing was sent, so callers
    // wait for the setup screen first.
    if (output.find("\xe2\x96\x91") != std::string::npos) return Shown::Utf8;
    return output.find('\xb0') != std::string::npos ? Shown::Cp437 : Shown::Ascii;
}

class Charsets : public ::testing::TestWithParam<CharsetRow> {};

TEST_P(Charsets, FollowTheSelectionRules) {
    const CharsetRow& row = GetParam();
    ProgramDirectory dir;
    PtyOptions options = OptionsFor(dir, row.terminal);
    // The emulated terminal must decode bytes in the charset the row expects, or the glyph check
    // below would read a different character. The check on the raw bytes does not depend on this.
    options.codePage437 = row.charset == Shown::Cp437;
    PtySession pty(options);
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    // Cast to int because GoogleTest has no readable form for the enum class; the message gives
    // the key to the numbers.
    EXPECT_EQ(static_cast<int>(CharsetOf(pty.Output())), static_cast<int>(row.charset))
        << "0: code page 437, 1: UTF-8, 2: ASCII";
    if (row.charset != Shown::Ascii) {
        EXPECT_EQ(pty.CellAt(1, 2).glyph, U'░');
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Charsets, ::testing::ValuesIn(CharsetRows),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// A locale whose charset is code page 437 (built here: no system ships one);
// the variables that choose it.
std::vector<std::string> Ibm437Locale(const ProgramDirectory& dir) {
    // Compiles the locale into the test's own directory and points LOCPATH there, so nothing is
    // installed on the system. The last part of the build path and the value of LC_ALL must be the
    // same name, or the locale is not found.
    std::string locales = dir.File("locales");
    std::string build = "localedef -f IBM437 -i en_US '" + locales + "/en_US.IBM437' >/dev/null 2>&1";
    // The output of localedef is discarded, so the exit status is the only sign of failure. EXPECT
    // is used because ASSERT cannot return from a function that yields a value.
    EXPECT_EQ(std::system(("mkdir -p '" + locales + "' && " + build).c_str()), 0) << "localedef (package locales)";
    return {"LOCPATH=" + locales, "LC_ALL=en_US.IBM437"};
}

TEST(CharsetOfTheLocale, CodePage437ChoosesIt) {
    ProgramDirectory dir;
    // This TERM alone leads to UTF-8 in the table above, so code page 437 here can come only from
    // the locale.
    PtyOptions options = OptionsFor(dir, {"", "xterm-256color", Ibm437Locale(dir), {}});
    options.codePage437 = true;
    PtySession pty(options);
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    EXPECT_EQ(static_cast<int>(CharsetOf(pty.Output())), static_cast<int>(Shown::Cp437));
    EXPECT_EQ(pty.CellAt(1, 2).glyph, U'░');
    // No BBS terminal: the terminal's own colours (luit in an xterm), not 8.
    EXPECT_NE(pty.Output().find(Xterm256Label), std::string::npos) << "not the xterm's 256 colours";
}

// Bytes 128-159 of the files are C1 controls to an 8-bit terminal (CSI, OSC,
// DCS, ST, NEL): sent raw only where the terminal is a PC ANSI one or the user
// chose cp437, else as look-alikes.
TEST(CharsetOfTheLocale, C1BytesOfTheFilesReachOnlyTerminalsThatShowThem) {
    // The literal is split after \x9b because a hex escape takes in all hex digits that follow and
    // would swallow the "31". Sent raw to an 8-bit terminal, 9Bh followed by "31m" would act as a
    // colour change instead of text.
    const std::string name = "A\x9b" "31mB\x90q\x9d\x85\x9c";  // ¢31mBÉq¥à£
    // One ASCII letter for each byte, so both forms are 11 columns wide.
    const std::string lookAlikes = "Ac31mBEqYaL";
    struct Row {
        const char* what;
        const char* term;
        bool ibm437Locale;
        std::vector<std::string> arguments;
        bool raw;
    };
    // The first and last rows differ only in --charset=cp437: the same terminal and locale get raw
    // bytes once the user asks for them.
    const Row rows[] = {
        {"xterm, locale IBM437", "xterm-256color", true, {}, false},
        {"Linux console, locale IBM437", "linux", true, {}, false},
        {"ansi, locale IBM437", "ansi", true, {}, true},
        {"ansi-bbs", "ansi-bbs", false, {}, true},
        {"--charset=cp437 on xterm, locale IBM437", "xterm-256color", true, {"--charset=cp437"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProgramDirectory dir;
        // A zero-filled protocol file of 1793 bytes. The first name is stored as a length byte,
        // here 11, followed by its characters, which is why the copy starts at offset 1.
        std::string file(11 * 163, '\0');
        file[0] = static_cast<char>(name.size());
        std::copy(name.begin(), name.end(), file.begin() + 1);
        dir.Write("FLGPROT.CFG", e2e::Bytes(file.begin(), file.end()));
        std::vector<std::string> arguments = row.arguments;
        arguments.push_back("qzt");
        std::vector<std::string> locale;
        if (row.ibm437Locale) locale = Ibm437Locale(dir);
        PtyOptions options = OptionsFor(dir, {"", row.term, locale, arguments});
        // Holds for the look-alike rows too: their charset is still code page 437, and just the C1
        // bytes are replaced.
        options.codePage437 = true;
        PtySession pty(options);
        EXPECT_TRUE(pty.WaitForText(4, row.raw ? e2e::Cp437AsUtf8(name) : lookAlikes));
        // char may be signed, in which case 9Bh would compare as -101 and never fall in the range;
        // hence the casts. The scan covers the whole output, so a C1 byte outside the name also
        // counts.
        const bool anyC1 = std::any_of(pty.Output().begin(), pty.Output().end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0;
        });
        EXPECT_EQ(anyC1, row.raw);
        pty.Send("\x1b");
        EXPECT_TRUE(pty.WaitForExit());
    }
}

TEST(TerminalChoiceVariables, ABadValueIsRefusedBeforeTheTerminalIsTouched) {
    for (const char* variable : {"LASTUSER_CHARSET=latin1", "LASTUSER_COLOURS=88"}) {
        SCOPED_TRACE(variable);
        ProgramDirectory dir;
        PtyOptions options = OptionsFor(dir, {"", "xterm", {variable}, {}});
        // Keeps the error message apart from the terminal output, which must stay empty below.
        options.captureStderr = true;
        PtySession pty(options);
        auto status = pty.WaitForExit();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 1);
        // The part before the equals sign: "LASTUSER_COLOURS=88" must be reported as
        // "LASTUSER_COLOURS: invalid value".
        std::string name = std::string(variable).substr(0, std::string(variable).find('='));
        EXPECT_NE(pty.Stderr().find(name + ": invalid value"), std::string::npos) << pty.Stderr();
        // Not even an escape sequence may be sent before the value is refused.
        EXPECT_EQ(pty.Output(), "");
        EXPECT_EQ(dir.Files(), std::vector<std::string>{});
    }
}

// GNU screen's terminfo names an alternate screen that screen leaves off
// unless the user turns it on: there the program draws on the normal screen,
// so the end's last screen stands once, at the top, whichever way screen is set.
TEST(GnuScreen, TheNormalScreenIsDrawnOnAndTheLastScreenStandsOnce) {
    for (bool insideScreen : {false, true}) {
        SCOPED_TRACE(insideScreen ? "STY set" : "STY not set");
        ProgramDirectory dir;
        PtyOptions options = OptionsFor(dir, {"", "screen", {}, {}});
        // TERM=screen alone is not taken as proof of GNU screen; STY is what tells, so without it
        // the alternate screen is still expected.
        if (insideScreen) options.environment.push_back("STY=4242.pts-1.bbs");
        PtySession pty(options);
        ASSERT_TRUE(e2e::SetupScreenShown(pty));
        EXPECT_EQ(pty.AlternateScreen(), !insideScreen);
        // Checks the sequence itself as well as the terminal's state: it must be missing inside
        // screen and present otherwise.
        EXPECT_EQ(pty.Output().find("\x1b[?1049h") == std::string::npos, insideScreen);
        std::optional<e2e::ExitStatus> status = e2e::LeaveWithEsc(pty);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited && status->code == 0);
        EXPECT_EQ(pty.RowText(1), "■ Thanx for using...");
        // On the normal screen earlier drawing stays visible, so counting the matching rows shows
        // whether the closing line was left behind a second time.
        int copies = 0;
        for (int y = 1; y <= pty.Rows(); ++y) copies += pty.RowText(y) == "■ Thanx for using...";
        EXPECT_EQ(copies, 1) << pty.ScreenText();
    }
}

}  // namespace
