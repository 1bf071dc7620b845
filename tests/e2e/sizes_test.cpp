// Terminal sizes on the setup screen: 24 and 23 rows show the screen through a
// window of rows that holds what the user must see; a terminal smaller than
// 80x23 gets a notice and nothing else, keys typed meanwhile are dropped, the whole
// screen comes back the moment it fits, and the record being edited survives.
// The screen is compared with that of a reference session on an 80x25 terminal
// given the same keys.
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;

PtyOptions Sized(const ProgramDirectory& home, int columns, int rows) {
    PtyOptions options = home.Options();
    options.columns = columns;
    options.rows = rows;
    return options;
}

// Only the notice on the two top rows; every other row of the terminal is blank.
::testing::AssertionResult ShowsOnlyTheNotice(PtySession& pty) {
    std::string notice =
        "needs 80x23 or more, this terminal is " + std::to_string(pty.Columns()) + "x" + std::to_string(pty.Rows());
    auto shown = pty.WaitForRow(1, notice);
    if (!shown) return shown;
    shown = pty.WaitForRow(2, "F10 or Ctrl-\\ quits without saving");
    if (!shown) return shown;
    for (int y = 3; y <= pty.Rows(); ++y)
        if (!pty.RowText(y).empty())
            return ::testing::AssertionFailure() << "row " << y << " is drawn on:\n" << pty.ScreenText();
    return ::testing::AssertionSuccess();
}

// Up, Enter, Down and at last Esc typed while the notice stands: nothing is
// drawn, nothing saved, and the program goes on.
::testing::AssertionResult TypedKeysAreDropped(PtySession& pty, const ProgramDirectory& home) {
    pty.Send(std::string(Up) + std::string(Enter) + std::string(Down));
    pty.Pump(200ms);
    pty.Send(Esc);
    pty.Pump(300ms);
    if (pty.WaitForExit(0ms)) return ::testing::AssertionFailure() << "a key typed while too small ended the program";
    if (!home.Files().empty()) return ::testing::AssertionFailure() << "a file was written";
    return ShowsOnlyTheNotice(pty);
}

// The program ends with 0, having saved the defaults with record byte `index`
// set to `value`.
void ExpectSaved(PtySession& pty, const ProgramDirectory& home, std::size_t index, std::uint8_t value) {
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    Bytes want = DefaultConfig();
    want[index] = value;
    EXPECT_EQ(home.Read(ConfigName), want);
}

// The setup screen as an 80x25 terminal shows it once `keys` have been taken,
// which shows by `text` on row `y`.
Snapshot ReferenceScreen(std::string_view keys = {}, int y = 25, std::string_view text = "Press ESC to save") {
    ProgramDirectory home;
    PtySession reference(home.Options());
    EXPECT_TRUE(SetupScreenShown(reference));
    reference.Send(keys);
    EXPECT_TRUE(reference.WaitForText(y, text));
    reference.Pump(100ms);
    return TakeSnapshot(reference);
}

TEST(SetupSizes, ASmallTerminalShowsANoticeAndTheWholeScreenOnceItFits) {
    ProgramDirectory home;
    PtySession pty(Sized(home, 60, 20));
    ASSERT_TRUE(ShowsOnlyTheNotice(pty));
    pty.Resize(80, 25);
    ASSERT_TRUE(SetupScreenShown(pty));
    EXPECT_TRUE(WaitForSnapshot(pty, ReferenceScreen()));
}

TEST(SetupSizes, ShrinkingWhileAFieldIsEditedKeepsTheRecordAndDropsTheKeysTypedMeanwhile) {
    ProgramDirectory home;
    PtySession pty(home.Options());
    const std::string keys = std::string(Enter) + std::string(Enter) + std::string(Up);
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Send(keys);
    ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :2"));

    pty.Resize(70, 20);
    ASSERT_TRUE(ShowsOnlyTheNotice(pty));
    ASSERT_TRUE(TypedKeysAreDropped(pty, home));

    pty.Resize(80, 25);
    EXPECT_TRUE(WaitForSnapshot(pty, ReferenceScreen(keys, 6, "Color name caller       :2")));
    EXPECT_EQ(pty.CursorX(), 32);
    EXPECT_EQ(pty.CursorY(), 6);
    // Keys count again once the screen stands.
    pty.Send(Up);
    ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :3"));
    pty.Send(Esc);
    ExpectSaved(pty, home, 1, 3);
}

TEST(SetupSizes, KeysTypedBeforeTheScreenFirstFitsAreDroppedAndSignalsStillEnd) {
    ProgramDirectory home;
    PtySession pty(Sized(home, 60, 20));
    ASSERT_TRUE(ShowsOnlyTheNotice(pty));
    ASSERT_TRUE(TypedKeysAreDropped(pty, home));

    pty.Resize(80, 25);
    ASSERT_TRUE(SetupScreenShown(pty));
    EXPECT_TRUE(WaitForSnapshot(pty, ReferenceScreen()));

    pty.Resize(60, 20);
    ASSERT_TRUE(ShowsOnlyTheNotice(pty));
    pty.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 143));
    EXPECT_EQ(home.Files(), std::vector<std::string>{});
}

// Ctrl-C while the notice stands ends the program as SIGINT does, writing
// nothing. On the screen itself it stays the key code 3, which no field takes.
TEST(SetupSizes, CtrlCWhileTheNoticeStandsEndsAsAnInterrupt) {
    for (bool protocols : {false, true}) {
        SCOPED_TRACE(protocols ? "protocol list" : "setup screen");
        ProgramDirectory home;
        if (protocols) home.Write(ProtocolName, Bytes(1793, 0));
        PtyOptions options = Sized(home, 80, 22);
        if (protocols) options.arguments.push_back("qzt");
        PtySession pty(options);
        ASSERT_TRUE(ShowsOnlyTheNotice(pty));
        pty.Send("\x03");
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 130));
        EXPECT_EQ(home.Files(), protocols ? std::vector<std::string>{ProtocolName} : std::vector<std::string>{});
        EXPECT_FALSE(pty.AlternateScreen());
    }
    ProgramDirectory home;
    PtySession fits(home.Options());
    ASSERT_TRUE(SetupScreenShown(fits));
    fits.Send("\x03");
    fits.Pump(300ms);
    EXPECT_FALSE(fits.WaitForExit(0ms)) << "Ctrl-C ended the program while the screen stood";
    EXPECT_TRUE(ExitedWith(LeaveWithEsc(fits), 0));
}

// The terminal's rows show rows `top` on of `want` (an 80x25 snapshot).
::testing::AssertionResult ShowsThroughWindow(const PtySession& pty, const Snapshot& want, int top) {
    int differing = 0;
    std::ostringstream where;
    for (int row = 1; row <= pty.Rows(); ++row)
        for (int x = 1; x <= 80; ++x)
            if (!SameCell(pty.CellAt(x, row), want[static_cast<std::size_t>((row + top - 2) * 80 + x - 1)]) &&
                ++differing <= 8)
                where << " (" << x << "," << row << ")";
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " cells differ from rows " << top << " on, e.g."
                                         << where.str() << "; the screen:\n"
                                         << pty.ScreenText();
}

::testing::AssertionResult WaitThroughWindow(PtySession& pty, const Snapshot& want, int top) {
    pty.WaitUntil([&] { return static_cast<bool>(ShowsThroughWindow(pty, want, top)); });
    return ShowsThroughWindow(pty, want, top);
}

// xterm's and PuTTY's 80x24, tmux's 80x23 inside it: the setup screen without
// its title bar (and at 23 rows the background row below it), so every field,
// the preview and the key help stay; the closing screen from its top.
TEST(SetupSizes, TwentyFourAndTwentyThreeRowsShowTheScreenThroughAWindow) {
    const std::string keys = std::string(Enter) + std::string(Up) + std::string(Enter) + std::string(Enter);
    const Snapshot start = ReferenceScreen();
    const Snapshot edited = ReferenceScreen(keys, 5, "Color Number caller/node:2");
    for (int rows : {24, 23}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        const int top = 26 - rows;
        ProgramDirectory home;
        PtySession pty(Sized(home, 80, rows));
        ASSERT_TRUE(WaitThroughWindow(pty, start, top));
        EXPECT_TRUE(pty.WaitUntil([&] { return pty.CursorX() == 32 && pty.CursorY() == 4 - top + 1; }));
        pty.Send(keys);
        ASSERT_TRUE(WaitThroughWindow(pty, edited, top));
        EXPECT_TRUE(pty.WaitUntil([&] { return pty.CursorX() == 32 && pty.CursorY() == 7 - top + 1; }));
        pty.Send(Esc);
        EXPECT_TRUE(pty.WaitForRow(1, "\u25a0 Thanx for using..."));
        ExpectSaved(pty, home, 0, 2);
    }
}

// What the start-up writes on its cleared screen stands at the top of a
// window of 23 rows too: the credits, the debug notice, a start-up report.
TEST(SetupSizes, TwentyThreeRowsShowTheStartUpsTextsFromTheTop) {
    struct Start {
        const char* what;
        std::vector<std::string> arguments;
        std::string variable;
        const char* firstRow;
    };
    for (const Start& start :
         {Start{"credits", {"Kdq?"}, "", "K\u2219W\u2219D Roll setup-utility v1.0"},
          Start{"debug notice", {}, "QX_DEBUG=ON", "Debugging Log enabled - DEBUG001.QXD"},
          Start{"start-up report", {}, "RASEM=/no/such/semaphore/dir/",
                "A Directory Change error has occured trying to locate"}}) {
        SCOPED_TRACE(start.what);
        ProgramDirectory home;
        PtyOptions options = Sized(home, 80, 23);
        options.arguments = start.arguments;
        if (!start.variable.empty()) options.environment.push_back(start.variable);
        PtySession pty(options);
        EXPECT_TRUE(pty.WaitForRow(1, start.firstRow));
        pty.Signal(SIGTERM);
        EXPECT_TRUE(pty.WaitForExit());
    }
}

// The same at the start while the window moves: a shrink from 80x25 and back
// repaints the whole terminal each time and keeps the field being edited.
TEST(SetupSizes, ShrinkingTo24RowsAndBackRepaintsAndKeepsTheField) {
    ProgramDirectory home;
    PtySession pty(home.Options());
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Send(std::string(Enter) + std::string(Enter) + std::string(Up));
    ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :2"));
    const Snapshot edited = TakeSnapshot(pty);
    pty.Resize(80, 24);
    ASSERT_TRUE(WaitThroughWindow(pty, edited, 2));
    EXPECT_TRUE(pty.WaitUntil([&] { return pty.CursorX() == 32 && pty.CursorY() == 5; }));
    pty.Resize(80, 23);
    ASSERT_TRUE(WaitThroughWindow(pty, edited, 3));
    pty.Resize(80, 25);
    EXPECT_TRUE(WaitForSnapshot(pty, edited));
    EXPECT_TRUE(ExitedWith(LeaveWithEsc(pty), 0));
}

// The protocol list and its form with the information panel: only rows of
// the plain background are left out.
TEST(SetupSizes, TheProtocolListAndItsFormFitTwentyFourAndTwentyThreeRows) {
    for (int rows : {24, 23}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        ProgramDirectory home;
        home.Write(ProtocolName, Bytes(ProtocolFileSize, 0));
        PtyOptions options = Sized(home, 80, rows);
        options.arguments.push_back("qzt");
        PtySession pty(options);
        // The list box's top row on the terminal's row 2 or 1.
        const int boxRow = rows == 24 ? 2 : 1;
        ASSERT_TRUE(pty.WaitForText(boxRow, "Protocol-listing"));
        EXPECT_TRUE(pty.WaitForText(boxRow + 10, "10"));
        pty.Send(Enter);
        // The form (rows 8-12) and the panel (14-23) in the same window.
        const int shift = 3 - boxRow;
        ASSERT_TRUE(pty.WaitForText(8 - shift, "Current protocol (nr 1)"));
        EXPECT_TRUE(pty.WaitForText(14 - shift, "Protocol install-info"));
        EXPECT_TRUE(pty.WaitForText(21 - shift, "Use *U for upload directory"));
        pty.Send("Zmodem");
        EXPECT_TRUE(pty.WaitForText(9 - shift, "Name of protocol:  Zmodem"));
        EXPECT_TRUE(pty.WaitUntil([&] { return pty.CursorY() == 9 - shift; }));
        pty.Send(Esc);
        ASSERT_TRUE(pty.WaitForText(boxRow + 1, "Zmodem"));
        pty.Pump(100ms);
        pty.Send(Esc);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
        EXPECT_EQ(home.Read(ProtocolName)->at(0), 6);
    }
}

TEST(SetupSizes, ALargerTerminalShowsTheScreenAtTheTopLeftAndNothingBesideIt) {
    ProgramDirectory home;
    PtySession pty(Sized(home, 120, 40));
    ASSERT_TRUE(SetupScreenShown(pty));
    EXPECT_TRUE(WaitForSnapshot(pty, ReferenceScreen()));
    // Row 26 holds the key line (key_line_test).
    for (int y = 1; y <= 40; ++y) {
        if (y == 26) continue;
        for (int x = y <= 25 ? 81 : 1; x <= 120; ++x) {
            e2e::Cell cell = pty.CellAt(x, y);
            ASSERT_TRUE(cell.glyph == U' ' && cell.background.kind == e2e::CellColour::Kind::Default)
                << "(" << x << "," << y << ") is drawn on:\n"
                << pty.ScreenText();
        }
    }
}

}  // namespace
