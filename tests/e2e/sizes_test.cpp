// Terminal sizes on the setup screen: a terminal smaller than 80x25 gets a
// one-line notice and nothing else, keys typed meanwhile are dropped, the whole
// screen comes back the moment it fits, and the record being edited survives.
// The screen is compared with that of a reference session on an 80x25 terminal
// given the same keys.
#include <signal.h>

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

// Only the notice on the top row; every other row of the terminal is blank.
::testing::AssertionResult ShowsOnlyTheNotice(PtySession& pty) {
    std::string notice =
        "needs 80x25, this terminal is " + std::to_string(pty.Columns()) + "x" + std::to_string(pty.Rows());
    auto shown = pty.WaitForRow(1, notice);
    if (!shown) return shown;
    for (int y = 2; y <= pty.Rows(); ++y)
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
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    Bytes want = DefaultConfig();
    want[1] = 3;
    EXPECT_EQ(home.Read(ConfigName), want);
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

// At 80x24, the size xterm and PuTTY open with, Ctrl-C is the one key that
// leaves: it ends the program as SIGINT does, writing nothing. On the screen
// itself it stays the key code 3, which no field takes.
TEST(SetupSizes, CtrlCWhileTheNoticeStandsEndsAsAnInterrupt) {
    for (bool protocols : {false, true}) {
        SCOPED_TRACE(protocols ? "protocol list" : "setup screen");
        ProgramDirectory home;
        if (protocols) home.Write(ProtocolName, Bytes(1793, 0));
        PtyOptions options = Sized(home, 80, 24);
        if (protocols) options.arguments.push_back("qzt");
        PtySession pty(options);
        ASSERT_TRUE(pty.WaitForRow(1, "needs 80x25, this terminal is 80x24"));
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

TEST(SetupSizes, ALargerTerminalShowsTheScreenAtTheTopLeftAndNothingBesideIt) {
    ProgramDirectory home;
    PtySession pty(Sized(home, 120, 40));
    ASSERT_TRUE(SetupScreenShown(pty));
    EXPECT_TRUE(WaitForSnapshot(pty, ReferenceScreen()));
    for (int y = 1; y <= 40; ++y) {
        for (int x = y <= 25 ? 81 : 1; x <= 120; ++x) {
            e2e::Cell cell = pty.CellAt(x, y);
            ASSERT_TRUE(cell.glyph == U' ' && cell.background.kind == e2e::CellColour::Kind::Default)
                << "(" << x << "," << y << ") is drawn on:\n"
                << pty.ScreenText();
        }
    }
}

}  // namespace
