// The terminal host on a pseudo-terminal: the demo's text buffer as terminals
// show it, keys from each terminal as DOS codes, a terminal too small, signals,
// a lost terminal and the start-up failures.
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vterm.h>

#include "platform/dos/cp437.h"
#include "platform/dos/text_buffer.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/terminal_demo_screen.h"
#include "tests/e2e/vga_colours.h"

namespace {

using namespace std::chrono_literals;
using e2e::Cell;
using e2e::CellColour;
using e2e::PtyOptions;
using e2e::ProcessState;
using e2e::PtySession;

// LC_ALL overrides the other locale variables, so the demo's character set does not depend on the
// machine running the tests.
const std::vector<std::string> Utf8Locale{"LC_ALL=C.UTF-8"};

// Base settings for the tests here, which change the returned copy before they start a session.
// COLORTERM and ESCDELAY are unset because values from the developer's shell could change the
// colour level or the Esc timing that the tests expect.
PtyOptions DemoOptions(const std::string& term, std::vector<std::string> arguments = {}) {
    PtyOptions options;
    options.program = TERMINAL_DEMO_PATH;
    options.arguments = std::move(arguments);
    options.term = term;
    options.environment = Utf8Locale;
    options.unset = {"COLORTERM", "ESCDELAY"};
    return options;
}

// The demo is up once its title and its key row stand.
::testing::AssertionResult DemoShown(PtySession& pty) {
    // The wait for the title comes first, so a demo that never starts fails with that message
    // instead of one about the key row.
    auto title = pty.WaitForText(1, "terminal demo");
    if (!title) return title;
    return pty.WaitForRow(e2e::KeyRow, "#0:");
}

// Esc alone ends the demo with code 0. The wait is long: only a fault costs it.
::testing::AssertionResult EndsOnEsc(PtySession& pty) {
    // In ShowKeys a code 27 that does not follow a 0 calls Halt(0). With no byte after it, the
    // host has to decide by time that this Esc does not begin a key sequence.
    pty.Send("\x1b");
    auto status = pty.WaitForExit();
    if (!status) return ::testing::AssertionFailure() << "a lone Esc did not end the demo:\n" << pty.ScreenText();
    // Both parts are needed: a demo killed by a signal has ended too, but not by its own exit.
    if (!status->exited || status->code != 0)
        return ::testing::AssertionFailure() << "ended with code " << status->code << ", signal " << status->signal;
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// The screen

using Level = platform::ColourLevel;

// Returns an empty string when the cell is right. The glyph is compared first, so a colour fault
// is reported only for a cell that shows the right character.
std::string CellFault(const Cell& shown, std::uint8_t ch, std::uint8_t attr, Level level) {
    // A table entry of 0 means the byte has no glyph, and the terminal must then show a blank.
    char32_t glyph = platform::Cp437Glyph[ch] == 0 ? U' ' : platform::Cp437Glyph[ch];
    if (shown.glyph != glyph) return "glyph U+" + std::to_string(shown.glyph) + " for byte " + std::to_string(ch);
    return e2e::AttributeFault(shown, attr, level);
}

struct ScreenCase {
    const char* term;
    // The colour depth expected from the terminal type alone, since DemoOptions unsets COLORTERM.
    Level level;
};

// GoogleTest finds this by argument-dependent lookup and prints the terminal's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ScreenCase& test, std::ostream* out) { *out << test.term; }

class TerminalScreen : public ::testing::TestWithParam<ScreenCase> {};

// The demo draws its screen in its own process and the terminal emulator collects what arrives.
// The test then draws the same screen into the text buffer of its own process and compares the two
// cell by cell.
TEST_P(TerminalScreen, ShowsEveryCellAsTheTextBufferHoldsIt) {
    PtySession pty(DemoOptions(GetParam().term));
    ASSERT_TRUE(DemoShown(pty));
    // DemoShown looks at two rows only. This reads whatever output is still on its way before all
    // the cells are compared.
    pty.Pump(100ms);

    // Fills this process's text buffer, which CharAt and AttrAt read below. The demo's buffer lies
    // in another process and cannot be read from here.
    e2e::DrawDemoScreen();
    std::vector<std::string> faults;
    for (int y = 1; y <= platform::ScreenRows; ++y) {
        for (int x = 1; x <= platform::ScreenColumns; ++x) {
            std::string fault = CellFault(pty.CellAt(x, y), platform::CharAt(x, y), platform::AttrAt(x, y),
                                          GetParam().level);
            // Keeps the first 12 faults, so a screen that is wrong throughout still gives a
            // readable message. The loop runs on, but adds nothing more.
            if (!fault.empty() && faults.size() < 12)
                faults.push_back("(" + std::to_string(x) + "," + std::to_string(y) + "): " + fault);
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n" << pty.ScreenText();

    // Glyphs as a DOS screen shows them, independent of the table above.
    auto glyphOf = [&](int byte) {
        // The bytes stand 64 to a row. Byte 219 is 3 * 64 + 27, so it is looked up at column 9 +
        // 27 = 36, row 21 + 3 = 24.
        return pty.CellAt(e2e::GlyphColumn + byte % 64, e2e::GlyphRow + byte / 64).glyph;
    };
    EXPECT_EQ(glyphOf(1), U'\u263A');
    EXPECT_EQ(glyphOf(27), U'\u2190');
    EXPECT_EQ(glyphOf(127), U'\u2302');
    EXPECT_EQ(glyphOf(176), U'\u2591');
    EXPECT_EQ(glyphOf(219), U'\u2588');
    EXPECT_EQ(glyphOf(254), U'\u25A0');
    EXPECT_EQ(pty.CellAt(2, 2).glyph, U'\u2554');
    EXPECT_EQ(pty.CellAt(38, 6).glyph, U'\u251C');
    // The shadow keeps the characters under it.
    EXPECT_EQ(pty.RowText(10), "   under the shadow");
    EXPECT_TRUE(pty.CursorVisible());
    // The demo's main puts the cursor at column 4 after drawing, just behind "#0:", and no key has
    // moved it since.
    EXPECT_EQ(pty.CursorX(), 4);
    EXPECT_EQ(pty.CursorY(), e2e::KeyRow);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalScreen,
                         ::testing::Values(ScreenCase{"xterm-256color", Level::TwoFiftySix},
                                           ScreenCase{"xterm", Level::TwoFiftySix}, ScreenCase{"linux", Level::Eight},
                                           ScreenCase{"rxvt-unicode", Level::Sixteen}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so the hyphens go: "xterm-256color" becomes
                             // "xterm256color". The names must stay distinct after that.
                             std::string name = info.param.term;
                             std::erase(name, '-');
                             return name;
                         });

TEST(TerminalScreenWithoutUtf8, DrawsBoxesWithTheLineDrawingSetAndSendsOnlyAscii) {
    PtyOptions options = DemoOptions("xterm-256color");
    // Replaces the UTF-8 locale of DemoOptions instead of adding to it, so LC_ALL is given once.
    options.environment = {"LC_ALL=C"};
    PtySession pty(options);
    ASSERT_TRUE(DemoShown(pty));
    pty.Pump(100ms);

    // Counts over everything the demo has sent since it started, not just over what is left on the
    // screen. The cast matters where char is signed: there a high byte would be negative and never
    // compare above 127.
    std::size_t high = 0;
    for (char byte : pty.Output())
        if (static_cast<unsigned char>(byte) > 127) ++high;
    EXPECT_EQ(high, 0u);
    // Double lines become the single lines of the VT100 set.
    EXPECT_EQ(pty.CellAt(2, 2).glyph, U'\u250C');
    EXPECT_EQ(pty.CellAt(3, 2).glyph, U'\u2500');
    EXPECT_EQ(pty.CellAt(2, 3).glyph, U'\u2502');
    EXPECT_EQ(pty.CellAt(52, 6).glyph, U'\u253C');
    // Every byte took exactly one cell: ASCII stays itself, the row ends at byte 255.
    EXPECT_EQ(pty.CellAt(e2e::GlyphColumn + 'A' % 64, e2e::GlyphRow + 1).glyph, U'A');
    // Row 22 holds bytes 64 to 127. Its label still standing at the left shows that the row above
    // did not spill into it.
    EXPECT_EQ(pty.RowText(e2e::GlyphRow + 1).substr(0, 4), " 64:");
    // Row 24 holds bytes 192 to 255 in columns 9 to 72. Column 73 must be blank, or some byte in
    // the row took more than one cell.
    EXPECT_EQ(pty.CellAt(e2e::GlyphColumn + 64, e2e::GlyphRow + 3).glyph, U' ');
    // Column 71 is byte 254, the last one with a visible shape: byte 255 is a blank in code page
    // 437 and could not show where the row ends.
    EXPECT_NE(pty.CellAt(e2e::GlyphColumn + 63 - 1, e2e::GlyphRow + 3).glyph, U' ');
}

TEST(TerminalCursor, ShowsTheLookOfTheBiosCursorShape) {
    {
        PtySession pty(DemoOptions("xterm-256color", {"--cursor=hidden"}));
        ASSERT_TRUE(DemoShown(pty));
        EXPECT_FALSE(pty.CursorVisible());
    }
    {
        PtySession pty(DemoOptions("xterm-256color", {"--cursor=stored"}));
        ASSERT_TRUE(DemoShown(pty));
        EXPECT_TRUE(pty.CursorVisible());
        // The stored shape must come out as a steady underline. Both properties are read from the
        // emulator, so they show what the terminal made of the sequences sent.
        EXPECT_EQ(pty.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
        EXPECT_FALSE(pty.CursorBlinking());
        // The terminal's own cursor comes back at the end.
        ASSERT_TRUE(EndsOnEsc(pty));
        // This sequence sets the cursor style back to the terminal's default. It is looked for in
        // the raw output, where it can be told from a request for one particular style.
        EXPECT_NE(pty.Output().find("\x1b[0 q"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char* key;
    // Sent as a C string, so a key whose sequence holds a zero byte cannot be listed here.
    const char* bytes;
    // Decimal codes as ShowKeys prints them, parted by single spaces. An extended key is two
    // codes, 0 and then its scan code, so Up reads "0 72".
    const char* codes;
};

struct TerminalKeys {
    // Separate from the terminal type because two entries can share one: xterm and PuTTY both run
    // under TERM=xterm but send different bytes for F1 and Home.
    const char* name;
    const char* term;
    std::vector<KeyCase> keys;
};

// What each terminal sends, in both cursor modes where it has two.
const std::vector<TerminalKeys> KeysByTerminal = {
    {"xterm", "xterm",
     {{"Up", "\x1b[A", "0 72"},        {"Up (application)", "\x1bOA", "0 72"},
      {"Left", "\x1b[D", "0 75"},      {"Right (application)", "\x1bOC", "0 77"},
      {"Down", "\x1b[B", "0 80"},      {"Home", "\x1b[H", "0 71"},
      {"Home (application)", "\x1bOH", "0 71"}, {"End", "\x1b[F", "0 79"},
      {"End (application)", "\x1bOF", "0 79"},  {"F1", "\x1bOP", "0 59"},
      {"F9", "\x1b[20~", "0 67"},      {"F11", "\x1b[23~", "0 133"},
      {"F12", "\x1b[24~", "0 134"},    {"Insert", "\x1b[2~", "0 82"},
      {"Delete", "\x1b[3~", "0 83"},   {"Page Up", "\x1b[5~", "0 73"},
      {"Page Down", "\x1b[6~", "0 81"}, {"Ctrl-C", "\x03", "3"},
      {"Ctrl-Z", "\x1a", "26"},        {"Ctrl-S", "\x13", "19"},
      {"Backspace (DEL)", "\x7f", "8"}, {"Backspace (Ctrl-H)", "\x08", "8"},
      {"Tab", "\t", "9"},              {"Shift-Tab", "\x1b[Z", "0 15"},
      {"letters", "aZ", "97 90"},
      {"e acute", "\xc3\xa9", "130"},  {"two keys at once", "\x1b[A\x1b[B", "0 72 0 80"}}},
    {"rxvt-unicode", "rxvt-unicode",
     {{"Up", "\x1b[A", "0 72"}, {"Up (application)", "\x1bOA", "0 72"},
      {"F1", "\x1b[11~", "0 59"}, {"Home", "\x1b[7~", "0 71"}, {"End", "\x1b[8~", "0 79"},
      {"Insert", "\x1b[2~", "0 82"}}},
    {"Linux console", "linux",
     {{"Up", "\x1b[A", "0 72"}, {"Right", "\x1b[C", "0 77"}, {"F1", "\x1b[[A", "0 59"},
      {"F5", "\x1b[[E", "0 63"}, {"Home", "\x1b[1~", "0 71"}, {"End", "\x1b[4~", "0 79"},
      {"Delete", "\x1b[3~", "0 83"}, {"Shift-Tab", "\x1b[Z", "0 15"}}},
    {"screen", "screen",
     {{"Up (application)", "\x1bOA", "0 72"}, {"Up", "\x1b[A", "0 72"}, {"F1", "\x1bOP", "0 59"},
      {"Home", "\x1b[1~", "0 71"}, {"End", "\x1b[4~", "0 79"}, {"Shift-Tab", "\x1b[Z", "0 15"}}},
    {"tmux", "tmux-256color",
     {{"Down (application)", "\x1bOB", "0 80"}, {"F1", "\x1bOP", "0 59"}, {"Home", "\x1b[1~", "0 71"},
      {"End", "\x1b[4~", "0 79"}, {"Shift-Tab", "\x1b[Z", "0 15"}}},
    // BBS terminals: the built-in profile for a type terminfo does not know, and
    // the PC ANSI entries it does know.
    {"BBS terminal (built-in ANSI-BBS profile)", "ansi-bbs",
     {{"Up", "\x1b[A", "0 72"}, {"Left", "\x1b[D", "0 75"}, {"Home", "\x1b[H", "0 71"},
      {"End", "\x1b[K", "0 79"}, {"Insert", "\x1b[@", "0 82"}, {"Delete (DEL)", "\x7f", "0 83"},
      {"Backspace (Ctrl-H)", "\x08", "8"}, {"F1", "\x1bOP", "0 59"}, {"F2", "\x1bOQ", "0 60"},
      {"Page Up", "\x1b[V", "0 73"}, {"Page Down", "\x1b[U", "0 81"}, {"a with diaeresis", "\x84", "132"}}},
    {"ansi", "ansi",
     {{"Home", "\x1b[H", "0 71"}, {"End", "\x1b[K", "0 79"}, {"Insert (terminfo)", "\x1b[L", "0 82"},
      {"Delete (DEL)", "\x7f", "0 83"}, {"Down", "\x1b[B", "0 80"}}},
    {"cons25", "cons25",
     {{"F1 (terminfo)", "\x1b[M", "0 59"}, {"F2 (terminfo)", "\x1b[N", "0 60"}, {"End (terminfo)", "\x1b[F", "0 79"},
      {"Delete (DEL)", "\x7f", "0 83"}}},
    {"PuTTY under TERM=xterm", "xterm",
     {{"Up", "\x1b[A", "0 72"}, {"Up (application)", "\x1bOA", "0 72"}, {"F1", "\x1b[11~", "0 59"},
      {"F4", "\x1b[14~", "0 62"}, {"Home", "\x1b[1~", "0 71"}, {"End", "\x1b[4~", "0 79"},
      {"Shift-Tab", "\x1b[Z", "0 15"}}},
};

// All keys of a terminal go through one demo, so each key also shows that the one before it left
// no bytes behind. The first wrong key ends the whole test, because the group numbers after it
// could no longer be relied on.
TEST(TerminalKeys, ArriveAsDosCodesAndALoneEscEnds) {
    for (const TerminalKeys& terminal : KeysByTerminal) {
        SCOPED_TRACE(terminal.name);
        PtySession pty(DemoOptions(terminal.term));
        ASSERT_TRUE(DemoShown(pty));
        int group = 0;
        for (const KeyCase& key : terminal.keys) {
            SCOPED_TRACE(key.key);
            // Enter closes the group, and only then does the demo write the codes to the key row.
            pty.Send(std::string(key.bytes) + "\r");
            // The rising number keeps an old row from passing for a new one. Up and Up
            // (application) both give "0 72", but the first shows as "#1: 0 72" and the second as
            // "#2: 0 72".
            std::string row = "#" + std::to_string(++group) + ": " + key.codes;
            ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, row));
        }
        EXPECT_TRUE(EndsOnEsc(pty));
    }
}

// F10 and Ctrl-\ are the platform's break: the host ends the program with 80
// and one line on stderr, whether the screen stands or the size notice, and
// no code of them reaches the program (F10's 68 would read as the letter D).
TEST(TerminalKeys, TheQuitKeysEndWithoutReachingTheProgram) {
    struct QuitCase {
        const char* key;
        const char* term;
        const char* bytes;
        int rows;
    };
    // With 25 rows the demo's screen stands when the key arrives, with 20 rows the size notice
    // does. The quit keys must work in both states.
    for (const QuitCase& quit : {QuitCase{"F10", "xterm", "\x1b[21~", 25}, QuitCase{"F10", "linux", "\x1b[21~", 25},
                                 QuitCase{"F10", "ansi-bbs", "\x1b[21~", 25}, QuitCase{"Ctrl-\\", "xterm", "\x1c", 25},
                                 QuitCase{"F10", "xterm", "\x1b[21~", 20}, QuitCase{"Ctrl-\\", "xterm", "\x1c", 20}}) {
        SCOPED_TRACE(std::string(quit.key) + " on " + quit.term + ", " + std::to_string(quit.rows) + " rows");
        PtyOptions options = DemoOptions(quit.term);
        options.rows = quit.rows;
        // Keeps the host's last line apart from the terminal output, so it can be compared as a
        // whole.
        options.captureStderr = true;
        PtySession pty(options);
        if (quit.rows == 25) {
            ASSERT_TRUE(DemoShown(pty));
            // A key typed before it still arrives.
            pty.Send("\x1b[B\r");
            ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 0 80"));
        } else {
            ASSERT_TRUE(pty.WaitForText(1, "this terminal is 80x20"));
        }
        // The Enter behind the quit key would make the demo print another group if the program
        // were still reading keys.
        pty.Send(std::string(quit.bytes) + "\r");
        auto status = pty.WaitForExit(2s);
        ASSERT_TRUE(status) << pty.ScreenText();
        EXPECT_TRUE(status->exited) << "signal " << status->signal;
        // The demo itself ends with 0 or 1, so 80 can only come from the host's break.
        EXPECT_EQ(status->code, 80);
        EXPECT_EQ(pty.Stderr(), "lastuser-setup: left with the quit key (F10 or Ctrl-\\): nothing was saved\n");
        EXPECT_FALSE(pty.ShowsText("#2:")) << pty.ScreenText();
        EXPECT_FALSE(pty.AlternateScreen());
        EXPECT_TRUE(pty.CursorVisible());
    }
}

TEST(TerminalKeys, EscapeDelayHoldsASequenceThatArrivesInPieces) {
    PtyOptions options = DemoOptions("xterm");
    options.environment.push_back("ESCDELAY=400");
    PtySession pty(options);
    ASSERT_TRUE(DemoShown(pty));
    // The pause of 150 ms is shorter than the 400 ms of ESCDELAY, so the host must still be
    // holding the Esc when "[A" arrives. Had it counted alone, ShowKeys would have ended the demo
    // and no row would appear.
    pty.Send("\x1b");
    pty.Pump(150ms);
    pty.Send("[A\r");
    EXPECT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 0 72"));

    // Taken before the Esc is sent, so the measured time covers the whole wait. The bound of 350
    // ms leaves 50 ms of slack below ESCDELAY.
    auto start = std::chrono::steady_clock::now();
    pty.Send("\x1b");
    auto status = pty.WaitForExit(3s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 350ms) << "Esc counted before ESCDELAY passed";
}

// xterm-256color ends in its alternate screen; the Linux console has none, and
// its last frame must not stand twice.
TEST(TerminalEnd, LeavesTheLastScreenReadableOnTheNormalScreen) {
    for (const char* term : {"xterm-256color", "linux"}) {
        SCOPED_TRACE(term);
        PtySession pty(DemoOptions(term));
        ASSERT_TRUE(DemoShown(pty));
        // Gives the key row a text of its own, 113 for the letter q, so the final frame can be
        // told from the one drawn at the start.
        pty.Send("q\r");
        ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 113"));
        ASSERT_TRUE(EndsOnEsc(pty));
        // The 25 rows end with a line feed, so the top row has scrolled away and
        // the prompt's row follows the key row. The exit's wait read every byte
        // the program wrote; what the terminal then shows is said on a fault.
        const std::string shown = "the terminal after the end:\n" + pty.ScreenText() + "cursor at (" +
                                  std::to_string(pty.CursorX()) + "," + std::to_string(pty.CursorY()) + ")";
        EXPECT_FALSE(pty.AlternateScreen()) << shown;
        EXPECT_TRUE(pty.CursorVisible()) << shown;
        // Everything stands one row higher than in the demo, so this text was on row 4 and the key
        // row has moved from 25 to 24.
        EXPECT_NE(pty.RowText(3).find("double lines"), std::string::npos) << shown;
        EXPECT_EQ(pty.RowText(24), "#1: 113") << shown;
        EXPECT_EQ(pty.RowText(25), "") << shown;
        EXPECT_EQ(pty.CursorY(), 25) << shown;
        // A background with a colour index shows that the last screen was left in its colours and
        // not as bare text.
        EXPECT_EQ(pty.CellAt(4, 3).background.kind, CellColour::Kind::Indexed) << shown;
        // With the pen back at the default colours, what the shell prints next does not take on
        // the demo's.
        EXPECT_EQ(pty.Pen().foreground.kind, CellColour::Kind::Default) << shown;
        EXPECT_EQ(pty.Pen().background.kind, CellColour::Kind::Default) << shown;
    }
}

TEST(TerminalBell, RingsTheTerminalsBellAndLeavesTheScreenAlone) {
    PtySession pty(DemoOptions("xterm-256color"));
    ASSERT_TRUE(DemoShown(pty));
    std::string screen = pty.ScreenText();
    // Only a bell sent after this point counts, so one from the start-up could not satisfy the
    // test.
    std::size_t before = pty.Output().size();
    pty.Send("\x07\r");
    ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 7"));
    EXPECT_NE(pty.Output().find('\a', before), std::string::npos);
    // The screens are compared up to the line of row 25, which has to differ: it went from "#0:"
    // to "#1: 7".
    EXPECT_EQ(pty.ScreenText().substr(0, screen.rfind("\n25|")), screen.substr(0, screen.rfind("\n25|")));
}

// ---------------------------------------------------------------------------
// Size

TEST(TerminalSize, ShowsANoticeWhileTooSmallAndTheScreenOnceItFits) {
    PtyOptions options = DemoOptions("xterm-256color");
    options.columns = 60;
    options.rows = 20;
    PtySession pty(options);
    ASSERT_TRUE(pty.WaitForRow(1, "needs 80x23 or more, this terminal is 60x20"));
    EXPECT_TRUE(pty.WaitForRow(2, "F10 or Ctrl-\\ quits without saving"));
    // Keys are read and dropped while nothing of the screen is drawn.
    pty.Send("\x1b[A\r");
    // Gives a wrongly handled key time to show up before the rows are checked for being empty.
    pty.Pump(200ms);
    for (int y = 3; y <= 20; ++y) EXPECT_EQ(pty.RowText(y), "") << "row " << y;

    // Each limit is tried alone: 79x25 fails by one column only, and 80x22 below by one row only.
    pty.Resize(79, 25);
    ASSERT_TRUE(pty.WaitForRow(1, "needs 80x23 or more, this terminal is 79x25"));
    pty.Resize(80, 22);
    ASSERT_TRUE(pty.WaitForRow(1, "needs 80x23 or more, this terminal is 80x22"));
    pty.Resize(20, 5);
    // The notice is cut at a word's end to fit 20 columns: "needs 80x23 or more," is exactly 20
    // characters long. Row 3 staying empty shows that the rest is dropped and not wrapped.
    ASSERT_TRUE(pty.WaitForRow(1, "needs 80x23 or more,"));
    EXPECT_TRUE(pty.WaitForRow(2, "F10 or Ctrl-\\ quits"));
    EXPECT_EQ(pty.RowText(3), "");

    pty.Resize(100, 30);
    ASSERT_TRUE(pty.WaitForText(1, "terminal demo"));
    // The group must be number 1. Had the Up and Enter typed under the notice been kept, they
    // would have been group 1 and this one group 2.
    pty.Send("\x1b[B\r");
    ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 0 80")) << "a key typed while too small was kept";
    pty.Pump(100ms);
    // The screen stands at the top left and nothing is drawn beside or below it.
    for (int y = 1; y <= 30; ++y)
        for (int x = y <= 25 ? 81 : 1; x <= 100; ++x)
            ASSERT_EQ(pty.CellAt(x, y).glyph, U' ') << "(" << x << "," << y << ")";
    EXPECT_EQ(pty.CellAt(2, 2).glyph, U'\u2554');

    // The key follows the resize without a wait between them, so neither may be lost when both
    // reach the demo close together.
    pty.Resize(80, 25);
    pty.Send("\x1b[A\r");
    EXPECT_TRUE(pty.WaitForRow(e2e::KeyRow, "#2: 0 72"));
    EXPECT_TRUE(pty.WaitForText(1, "terminal demo"));
}

TEST(TerminalSize, ADelayRedrawsForANewSizeAndLastsItsWholeTime) {
    PtySession pty(DemoOptions("xterm-256color"));
    ASSERT_TRUE(DemoShown(pty));
    auto start = std::chrono::steady_clock::now();
    // Code 4 makes ShowKeys wait a second in Delay. The Enter is sent along with it but is read
    // only after the delay, so "#1: 4" marks its end.
    pty.Send("\x04\r");
    // Lets the demo get into the delay before the size changes.
    pty.Pump(50ms);
    pty.Resize(60, 20);
    // The 50 ms above and this limit of 700 ms add up to less than the second of the delay, so a
    // redraw that waited for its end would come too late.
    ASSERT_TRUE(pty.WaitForRow(1, "needs 80x23 or more, this terminal is 60x20", 700ms))
        << "not redrawn within the delay";
    pty.Resize(80, 25);
    ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 4"));
    // The clock started before the key was sent, so a whole delay gives at least a second. The 10
    // ms are slack for timer differences.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 990ms) << "the delay was cut short by the resize";
    EXPECT_TRUE(pty.WaitForText(1, "terminal demo"));
}

// ---------------------------------------------------------------------------
// Signals and a lost terminal

struct EndingSignal {
    int signal;
    // 128 plus the signal number, as shells report it: SIGTERM is 15 and gives 143, SIGHUP is 1
    // and gives 129.
    int exitCode;
};

TEST(TerminalSignals, EndTheProgramWithTheTerminalRestored) {
    for (EndingSignal ending : {EndingSignal{SIGTERM, 143}, EndingSignal{SIGINT, 130}, EndingSignal{SIGQUIT, 131},
                                EndingSignal{SIGHUP, 129}}) {
        SCOPED_TRACE(strsignal(ending.signal));
        // The cursor starts hidden, so finding it visible afterwards proves that it was restored.
        PtySession pty(DemoOptions("xterm-256color", {"--cursor=hidden"}));
        ASSERT_TRUE(DemoShown(pty));
        ASSERT_FALSE(pty.CursorVisible());
        pty.Signal(ending.signal);
        auto status = pty.WaitForExit(2s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, ending.exitCode);
        EXPECT_TRUE(pty.CursorVisible());
        EXPECT_FALSE(pty.AlternateScreen());
        EXPECT_EQ(pty.Pen().foreground.kind, CellColour::Kind::Default);
        EXPECT_FALSE(pty.Pen().blink);
    }
}

TEST(TerminalSignals, ACrashRestoresTheTerminalAndTakesTheDefaultAction) {
    for (int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        SCOPED_TRACE(strsignal(crash));
        PtyOptions options = DemoOptions("xterm-256color", {"--cursor=hidden"});
        // No core file is left behind.
        options.program = "/bin/sh";
        // The shell passes the path after the script as $0, and exec keeps the process id, so
        // pty.Signal reaches the demo itself. These arguments replace those given to DemoOptions,
        // which is why the script names the cursor option again.
        options.arguments = {"-c", "ulimit -c 0; exec \"$0\" --cursor=hidden", TERMINAL_DEMO_PATH};
        PtySession pty(options);
        ASSERT_TRUE(DemoShown(pty));
        pty.Signal(crash);
        auto status = pty.WaitForExit(2s);
        ASSERT_TRUE(status);
        // Unlike the ending signals above, a crash must still look like one to the parent: killed
        // by that very signal, not ended with a code.
        EXPECT_FALSE(status->exited);
        EXPECT_EQ(status->signal, crash);
        EXPECT_TRUE(pty.CursorVisible());
        EXPECT_FALSE(pty.AlternateScreen());
    }
}

TEST(TerminalSignals, ClosingTheTerminalEndsTheProgramAtOnce) {
    PtySession pty(DemoOptions("xterm-256color"));
    ASSERT_TRUE(DemoShown(pty));
    auto start = std::chrono::steady_clock::now();
    pty.CloseTerminal();
    auto status = pty.WaitForExit(1s);
    ASSERT_TRUE(status) << "still running a second after its terminal closed";
    EXPECT_TRUE(status->exited);
    // The same code as for SIGHUP, the signal that a closed terminal stands for.
    EXPECT_EQ(status->code, 129);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// Stopping needs a job-control shell: the demo then runs as a job in its own
// process group. The shell waits for a line before it continues the job.
TEST(TerminalSignals, StopGivesTheTerminalBackAndContinueRedraws) {
    PtyOptions options = DemoOptions("xterm-256color", {});
    options.program = "/bin/bash";
    // -m turns on job control, which bash leaves off when it runs a script. When the demo stops,
    // the shell goes on to read, and fg then brings the job back to the foreground.
    options.arguments = {"-m", "-c", "\"$0\"; read -r line; fg", TERMINAL_DEMO_PATH};
    PtySession pty(options);
    ASSERT_TRUE(DemoShown(pty));
    pty.Send("x\r");
    ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 120"));

    // A job's process group has the id of its first process, here the demo, so the number serves
    // both for signalling the group and for asking the state of the process.
    int demo = pty.ForegroundProcessGroup();
    ASSERT_GT(demo, 0);
    ASSERT_NE(demo, pty.Pid()) << "the shell did not start the demo as a job";
    ::kill(-demo, SIGTSTP);
    // The terminal has to be given back before the process stops, since a stopped demo can write
    // nothing more.
    ASSERT_TRUE(pty.WaitUntil([&] { return !pty.AlternateScreen(); })) << "the terminal was not given back";
    EXPECT_TRUE(pty.WaitUntil([&] { return ProcessState(demo) == 'T'; })) << "the demo did not stop";
    EXPECT_TRUE(pty.CursorVisible());
    EXPECT_EQ(pty.Pen().background.kind, CellColour::Kind::Default);

    pty.Send("\r");  // the shell's read, in the terminal's own line mode again
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.AlternateScreen(); })) << "the terminal was not taken back";
    ASSERT_TRUE(pty.WaitForText(1, "terminal demo"));
    // The group typed before the stop is back, so the screen was redrawn from the kept text buffer
    // and not started afresh.
    ASSERT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 120"));
    pty.Send("\x1b[A\r");
    EXPECT_TRUE(pty.WaitForRow(e2e::KeyRow, "#2: 0 72")) << "raw mode is not back";
    ASSERT_TRUE(EndsOnEsc(pty));
}

// ---------------------------------------------------------------------------
// Finding the terminal

TEST(TerminalStart, UsesTheControllingTerminalWhenInputAndOutputAreRedirected) {
    PtyOptions options = DemoOptions("xterm-256color");
    options.program = "/bin/sh";
    // exec puts the demo in the shell's place with both streams on /dev/null, so neither can serve
    // for the keys or the screen.
    options.arguments = {"-c", "exec \"$0\" </dev/null >/dev/null", TERMINAL_DEMO_PATH};
    PtySession pty(options);
    ASSERT_TRUE(DemoShown(pty));
    pty.Send("\x1b[A\r");
    EXPECT_TRUE(pty.WaitForRow(e2e::KeyRow, "#1: 0 72"));
    ASSERT_TRUE(EndsOnEsc(pty));
}

struct StartFailure {
    const char* term;  // empty: TERM unset
    const char* message;
};

TEST(TerminalStart, FailsWithAMessageAndLeavesTheTerminalAlone) {
    for (StartFailure failure : {StartFailure{"", "TERM is not set"},
                                 StartFailure{"no-such-terminal", "'no-such-terminal' is not known to terminfo"},
                                 StartFailure{"dumb", "'dumb' cannot position the cursor"}}) {
        SCOPED_TRACE(failure.term);
        PtyOptions options = DemoOptions(failure.term);
        // Keeps the message out of the terminal output, which must be empty at the end of each
        // case.
        options.captureStderr = true;
        PtySession pty(options);
        auto status = pty.WaitForExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_NE(status->code, 0);
        EXPECT_NE(pty.Stderr().find(failure.message), std::string::npos) << pty.Stderr();
        // The first line feed is also the last character, so the message is a single, complete
        // line.
        EXPECT_EQ(pty.Stderr().find('\n'), pty.Stderr().size() - 1) << "one line";
        EXPECT_EQ(pty.Output(), "") << "the terminal was written to";
    }
}

TEST(TerminalStart, FailsWithoutAnyTerminal) {
    // TERM is given a known type, so the missing terminal is the reason for the failure and not a
    // missing TERM.
    e2e::DetachedResult result = e2e::RunWithoutTerminal(TERMINAL_DEMO_PATH, {}, {"TERM=xterm"});
    EXPECT_TRUE(result.status.exited);
    EXPECT_NE(result.status.code, 0);
    EXPECT_NE(result.err.find("no terminal"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
