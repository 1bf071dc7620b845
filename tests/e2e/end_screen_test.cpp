// What stays on an 80x25 terminal when lastuser-setup ends: run by a shell
// whose screen is already full, the program's last screen comes back on the
// normal screen and the shell's prompt follows it where the DOS cursor stood,
// whether the end comes by Esc, by a stop with an exit code or by a signal.
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;
using e2e::AttributeAt;
using e2e::AttributeText;

constexpr int Rows = 25;

// A shell that has filled the screen, runs the program, then writes its
// prompt. It ignores SIGTERM, so a SIGTERM to its process group reaches the
// program alone; it ends with the program's code.
PtyOptions UnderShell(const ProgramDirectory& home, std::vector<std::string> arguments = {}) {
    const std::string script =
        "i=0; while [ $i -lt 30 ]; do echo \"shell line $i\"; i=$((i+1)); done; "
        "trap '' TERM; \"$0\" \"$@\"; code=$?; printf '$ '; exit $code";
    return Under(home, {"/bin/sh", "-c", script}, std::move(arguments));
}

// Rows `from`..`from + lines.size() - 1` read `lines`, the prompt stands on the
// next row with the cursor behind it, and every row above holds the shell's
// own lines, the last of them right above `from`.
::testing::AssertionResult ShowsAbovePrompt(const PtySession& pty, int from, const std::vector<std::string>& lines) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int y = from + static_cast<int>(i);
        if (pty.RowText(y) != lines[i]) faults.push_back("row " + std::to_string(y) + " reads \"" + pty.RowText(y) + "\"");
    }
    const int prompt = from + static_cast<int>(lines.size());
    if (pty.RowText(prompt) != "$") faults.push_back("the prompt is not on row " + std::to_string(prompt));
    if (pty.CursorX() != 3 || pty.CursorY() != prompt) faults.push_back("the cursor is not behind the prompt");
    for (int y = 1; y < from; ++y) {
        const std::string shell = "shell line " + std::to_string(29 - (from - 1 - y));
        if (pty.RowText(y) != shell) faults.push_back("row " + std::to_string(y) + " is not \"" + shell + "\"");
    }
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(faults) << "\n" << pty.ScreenText();
}

// Rows 2-25 of a full screen `before` stand on rows 1-24, and the prompt on row 25.
::testing::AssertionResult ShowsOneRowHigherAbovePrompt(const PtySession& pty, const Snapshot& before) {
    const Snapshot shown = TakeSnapshot(pty);
    int differing = 0;
    for (std::size_t i = 0; i + 80 < before.size(); ++i)
        if (!SameCell(shown[i], before[i + 80])) ++differing;
    if (differing != 0)
        return ::testing::AssertionFailure() << differing << " cells of rows 2-25 are not on rows 1-24:\n"
                                             << pty.ScreenText();
    if (pty.RowText(Rows) != "$") return ::testing::AssertionFailure() << "no prompt on row 25:\n" << pty.ScreenText();
    return ::testing::AssertionSuccess();
}

// The program's output after it gave the screen back.
std::string_view AfterLeaving(const PtySession& pty) {
    std::string_view output = pty.Output();
    std::size_t leave = output.rfind("\x1b[?1049l");
    return leave == std::string_view::npos ? std::string_view() : output.substr(leave);
}

TEST(EndScreen, TheClosingScreenStaysAndThePromptFollowsItsLastLine) {
    ProgramDirectory home;
    PtySession pty(UnderShell(home));
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(4s), 0));

    // Five lines and the empty one behind them; where the cursor stood the
    // line that names the new file (on as many rows as its path needs), then
    // the prompt.
    const std::string created = "lastuser-setup: created " + home.File(ConfigName);
    const int createdRows = static_cast<int>((created.size() + 79) / 80);
    const int first = Rows - 6 - createdRows;
    std::vector<std::string> lines = {"■ Thanx for using...", "", pty.RowText(first + 2),
                                      "■ This bbs is online from 20:30 until 07:00",
                                      "  PLEASE REPORT ANY ERRORS AT THAT BBS!!", ""};
    for (std::size_t at = 0; at < created.size(); at += 80) lines.push_back(created.substr(at, 80));
    EXPECT_EQ(pty.RowText(first + 2).rfind("■ Dial ", 0), 0u);
    EXPECT_TRUE(ShowsAbovePrompt(pty, first, lines));
    // In its colours: light cyan on the black of a colour field.
    EXPECT_EQ(AttributeText(AttributeAt(pty, 1, first)), "0Bh");
    EXPECT_EQ(AttributeText(AttributeAt(pty, 80, first + 5)), "01h");
    EXPECT_TRUE(TerminalRestored(pty));
    EXPECT_EQ(home.Read(ConfigName), DefaultConfig());
}

// What is typed while the closing screen stands (the rest of an arrow key a
// slow link held back) goes with the program: the shell after it reads nothing.
TEST(EndScreen, KeysTypedDuringTheClosingScreenNeverReachTheShell) {
    ProgramDirectory home;
    const std::string script = "\"$0\"; stty -icanon -echo min 0 time 5; cat > typed-after; echo shell read it";
    PtySession pty(Under(home, {"/bin/sh", "-c", script}));
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Send(Esc);
    ASSERT_TRUE(pty.WaitForText(1, "Thanx for using"));
    pty.Send("[A");
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(4s), 0));
    EXPECT_EQ(e2e::ReadFile(home.WorkingDirectory() + "/typed-after"), Bytes{}) << pty.ScreenText();
}

// A PC ANSI terminal has no alternate screen, so the last screen is printed
// again from the top; it wraps by itself at column 80 only when it is 80 wide.
TEST(EndScreen, OnAPcAnsiTerminalOfAnyWidthTheClosingLinesKeepTheirRows) {
    for (int columns : {80, 100}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        ProgramDirectory home;
        home.Write(ConfigName, DefaultConfig());  // nothing created, nothing to say below
        PtyOptions options = UnderShell(home);
        options.term = "ansi-bbs";
        options.codePage437 = true;
        options.columns = columns;
        PtySession pty(options);
        ASSERT_TRUE(SetupScreenShown(pty));
        pty.Send(Esc);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(4s), 0));
        EXPECT_EQ(pty.RowText(3).rfind("■ Dial ", 0), 0u);
        EXPECT_TRUE(ShowsAbovePrompt(pty, 1,
                                     {"■ Thanx for using...", "", pty.RowText(3),
                                      "■ This bbs is online from 20:30 until 07:00",
                                      "  PLEASE REPORT ANY ERRORS AT THAT BBS!!", ""}));
    }
}

TEST(EndScreen, TheReportOfAStopWithCode6StaysAndTheDebugLogHasItsLines) {
    ProgramDirectory home;
    PtyOptions options = UnderShell(home);
    options.environment.push_back("RASEM=/no/such/semaphore/dir");
    options.environment.push_back("QX_DEBUG=ON");
    PtySession pty(options);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(8s), 6));

    EXPECT_TRUE(ShowsAbovePrompt(pty, Rows - 2,
                                 {"A Directory Change error has occured trying to locate", "/no/such/semaphore/dir"}));
    EXPECT_EQ(AttributeText(AttributeAt(pty, 1, Rows - 1)), "0Ah") << "the directory in light green";
    // No setup file; the log has the lines up to the stop.
    EXPECT_EQ(home.Files(), std::vector<std::string>{"DEBUG001.QXD"});
    std::optional<Bytes> log = home.Read("DEBUG001.QXD");
    ASSERT_TRUE(log);
    const std::string text(log->begin(), log->end());
    EXPECT_NE(text.find("   GetEnvironment Begin\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Error Locating : /no/such/semaphore/dir\r\n"), std::string::npos) << text;
}

// A screen down to row 25: all of it is printed again, so at 80x25 its top row
// goes up into the scrollback to make room for the prompt.
TEST(EndScreen, ASignalLeavesTheWholeSetupScreenAboveThePrompt) {
    ProgramDirectory home;
    PtySession pty(UnderShell(home));
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Send(Up);
    ASSERT_TRUE(pty.WaitForText(4, "Length Headeransi       :2"));
    pty.Pump(100ms);
    const Snapshot setup = TakeSnapshot(pty);
    const std::string title = pty.RowText(1);

    ::kill(-pty.Pid(), SIGTERM);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 143));
    EXPECT_TRUE(TerminalRestored(pty));
    EXPECT_TRUE(ShowsOneRowHigherAbovePrompt(pty, setup));
    EXPECT_NE(AfterLeaving(pty).find(title), std::string_view::npos) << "the top row was not printed";
    EXPECT_EQ(home.Files(), std::vector<std::string>{}) << "a file was written";
}

TEST(EndScreen, TheProtocolListStaysWholeAfterEsc) {
    ProgramDirectory home;
    home.Write(ProtocolName, Bytes(ProtocolFileSize, 0));  // nothing created, nothing to say below
    PtySession pty(UnderShell(home, {"qzt"}));
    ASSERT_TRUE(ProtocolListStands(pty));
    pty.Pump(100ms);
    const Snapshot list = TakeSnapshot(pty);
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    EXPECT_TRUE(ShowsOneRowHigherAbovePrompt(pty, list));
}

}  // namespace
