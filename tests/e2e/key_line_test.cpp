// The line of keys below the 80x25 screen: on a terminal taller than 25 rows
// row 26 names the way out in the terminal's own colours, each screen its own
// keys; at 25 rows nothing is added, and no end prints it with the last screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;

constexpr std::string_view Tab = "\t";
constexpr std::string_view ShiftTab = "\x1b[Z";

// Row 26 reads `line`, every cell in the terminal's default colours.
::testing::AssertionResult ShowsKeyLine(PtySession& pty, const std::string& line) {
    auto shown = pty.WaitForRow(26, line);
    if (!shown) return shown;
    for (int x = 1; x <= pty.Columns(); ++x) {
        const e2e::Cell cell = pty.CellAt(x, 26);
        if (cell.foreground.kind != e2e::CellColour::Kind::Default ||
            cell.background.kind != e2e::CellColour::Kind::Default || cell.bold || cell.reverse)
            return ::testing::AssertionFailure() << "column " << x << " of row 26 is not in the default colours";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult CursorReaches(PtySession& pty, int x, int y) {
    if (pty.WaitUntil([&] { return pty.CursorX() == x && pty.CursorY() == y; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the cursor stands at (" << pty.CursorX() << "," << pty.CursorY()
                                         << "), not (" << x << "," << y << "):\n"
                                         << pty.ScreenText();
}

::testing::AssertionResult NoRowShows(const PtySession& pty, std::string_view text) {
    if (!pty.ShowsText(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" still shows:\n" << pty.ScreenText();
}

struct KeyLineCase {
    const char* name;
    const char* term;
    std::vector<std::string> environment;
    bool codePage437;  // the terminal shows code page 437 (a BBS terminal)
    int rows;
    std::string separator;  // as the terminal shows it; empty: no key line at this size
};

const KeyLineCase KeyLineCases[] = {
    {"xterm-256color, UTF-8, 30 rows", "xterm-256color", {"LC_ALL=C.UTF-8"}, false, 30, " · "},
    {"vt100, LANG=C, 30 rows", "vt100", {"LC_ALL=C"}, false, 30, " | "},
    {"Linux console, 30 rows", "linux", {"LC_ALL=C.UTF-8"}, false, 30, " · "},
    {"BBS terminal, code page 437, 30 rows", "ansi-bbs", {"LC_ALL=C.UTF-8"}, true, 30, " · "},
    {"xterm-256color, 25 rows", "xterm-256color", {"LC_ALL=C.UTF-8"}, false, 25, ""},
};

std::string Joined(const std::vector<std::string>& keys, const std::string& separator) {
    std::string line;
    for (const std::string& key : keys) line += (line.empty() ? "" : separator) + key;
    return line;
}

// On the setup screen Tab and Shift-Tab walk the fields both ways (from the
// header length back to the prompt column), under the line that names them.
TEST(KeyLine, TheSetupScreenNamesItsWayOutBelowTheScreenWhereThereIsARow) {
    for (const KeyLineCase& test : KeyLineCases) {
        SCOPED_TRACE(test.name);
        ProgramDirectory home;
        PtyOptions options = home.Options();
        options.term = test.term;
        options.environment = test.environment;
        options.codePage437 = test.codePage437;
        options.rows = test.rows;
        PtySession pty(options);
        ASSERT_TRUE(SetupScreenShown(pty));
        const std::string line = Joined(
            {"F10 quit without saving", "Esc save and leave", "Enter/Tab next", "Shift-Tab back"}, test.separator);
        if (!test.separator.empty()) {
            EXPECT_TRUE(ShowsKeyLine(pty, line));
        } else {
            pty.Pump(100ms);
            EXPECT_TRUE(NoRowShows(pty, "F10 quit"));
        }
        pty.Send(Tab);
        EXPECT_TRUE(CursorReaches(pty, 32, 5));
        pty.Send(std::string(ShiftTab) + std::string(ShiftTab));
        EXPECT_TRUE(CursorReaches(pty, 63, 9));
        pty.Send(Tab);
        EXPECT_TRUE(CursorReaches(pty, 32, 4));

        pty.Send(Esc);
        ASSERT_TRUE(pty.WaitForText(1, "Thanx for using"));
        EXPECT_TRUE(pty.WaitForRow(26, "")) << "the closing screen takes no keys";
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
        EXPECT_TRUE(NoRowShows(pty, "F10 quit"));
    }
}

// The protocol list and its form each name their own keys; in the form Tab
// and Shift-Tab walk its three fields, wrapping.
TEST(KeyLine, TheProtocolListAndItsFormNameTheirOwnKeys) {
    ProgramDirectory home;
    PtyOptions options = home.Options({"qzt"});
    options.rows = 30;
    PtySession pty(options);
    ASSERT_TRUE(ProtocolListStands(pty));
    const std::string list = "F10 quit without saving · Esc save and leave · Up/Down choose · Enter edit";
    EXPECT_TRUE(ShowsKeyLine(pty, list));
    pty.Send(Enter);
    EXPECT_TRUE(ShowsKeyLine(pty, "F10 quit without saving · Esc back to list · Enter/Tab next · Shift-Tab back"));
    EXPECT_TRUE(CursorReaches(pty, 25, 9));
    pty.Send(Tab);
    EXPECT_TRUE(CursorReaches(pty, 25, 10));
    pty.Send(ShiftTab);
    EXPECT_TRUE(CursorReaches(pty, 25, 9));
    pty.Send(ShiftTab);
    EXPECT_TRUE(CursorReaches(pty, 25, 11));
    pty.Send(Esc);
    EXPECT_TRUE(ShowsKeyLine(pty, list));
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    EXPECT_TRUE(NoRowShows(pty, "F10 quit"));
}

}  // namespace
