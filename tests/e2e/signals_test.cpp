// Signals and a lost terminal on the running setup screen: the terminal comes
// back as it was, no file is written, and the program is gone at once.
#include <signal.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;

// A record from a file, with a value in every field the editors have.
const Bytes StoredConfig = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0xF1, 0xF2, 0xF3,
                            1, 0, 1, 42, 0};

// Where the operator stands when the signal comes.
enum class Moment { ScreenStands, Editing };

const char* NameOf(Moment moment) { return moment == Moment::ScreenStands ? "screen stands" : "editing"; }

// A program in a directory of its own: an empty one when the signal comes on
// the standing screen, one with lastuser.CFG when it comes while editing.
struct Session {
    Moment moment = Moment::ScreenStands;
    std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
    std::unique_ptr<PtySession> pty;
    std::vector<Entry> before;
};

// Editing: the header length raised (in memory only), then the prompt column's
// 42 changed to 47, its stored cursor shape showing.
::testing::AssertionResult Reach(PtySession& pty, Moment moment) {
    auto stands = SetupScreenShown(pty);
    if (!stands || moment == Moment::ScreenStands) return stands;
    pty.Send(std::string(Up) + std::string(14, '\r') + "\x7f" + "7");
    bool typed = pty.WaitUntil(
        [&] { return pty.RowText(9).find("Prompt      : 47 ") != std::string::npos && pty.CursorX() == 65; });
    if (typed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the prompt column did not take a digit:\n" << pty.ScreenText();
}

// Even ones wait on the standing screen, odd ones in the middle of an edit.
std::vector<Session> StartSessions(std::size_t count, const std::vector<std::string>& wrapper = {}) {
    std::vector<Session> runs;
    for (std::size_t i = 0; i < count; ++i) {
        Session run;
        run.moment = i % 2 == 0 ? Moment::ScreenStands : Moment::Editing;
        if (run.moment == Moment::Editing) run.home->Write(ConfigName, StoredConfig);
        run.before = Entries(*run.home);
        run.pty = std::make_unique<PtySession>(Under(*run.home, wrapper));
        runs.push_back(std::move(run));
    }
    return runs;
}

struct EndingSignal {
    int signal;
    int exitCode;
};

// Every signal whose default action ends the process, sent from outside.
// SIGXFSZ and SIGPIPE from another process end it too; the program's own
// writes that raise them fail instead (saves_test).
const std::vector<EndingSignal> EndingSignals = {
    {SIGTERM, 143},   {SIGHUP, 129},  {SIGINT, 130},  {SIGQUIT, 131},     {SIGUSR1, 138},
    {SIGUSR2, 140},   {SIGALRM, 142}, {SIGXCPU, 152}, {SIGVTALRM, 154},   {SIGPROF, 155},
    {SIGPWR, 158},    {SIGIO, 157},   {SIGXFSZ, 153}, {SIGPIPE, 141},     {SIGSTKFLT, 144},
    {SIGRTMIN, 128 + SIGRTMIN},       {SIGRTMAX, 128 + SIGRTMAX},
};

TEST(SetupSignals, EndWithTheirCodeTheTerminalRestoredAndNoFileWritten) {
    // Each signal at each moment, all side by side.
    std::vector<Session> runs = StartSessions(EndingSignals.size() * 2);
    for (Session& run : runs) ASSERT_TRUE(Reach(*run.pty, run.moment));

    auto sent = Clock::now();
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i].pty->Signal(EndingSignals[i / 2].signal);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Session& run = runs[i];
        SCOPED_TRACE(std::string(strsignal(EndingSignals[i / 2].signal)) + ", " + NameOf(run.moment));
        EXPECT_TRUE(ExitedWith(WaitForExitSince(*run.pty, sent, 1s), EndingSignals[i / 2].exitCode))
            << "within a second of the signal";
        EXPECT_TRUE(TerminalRestored(*run.pty));
        EXPECT_EQ(Entries(*run.home), run.before) << "a file was written";
    }
}

TEST(SetupSignals, AClosedTerminalEndsTheProgramAtOnceWithoutWritingAFile) {
    std::vector<Session> runs = StartSessions(2);
    for (Session& run : runs) ASSERT_TRUE(Reach(*run.pty, run.moment));

    auto closed = Clock::now();
    for (Session& run : runs) run.pty->CloseTerminal();
    for (Session& run : runs) {
        SCOPED_TRACE(NameOf(run.moment));
        EXPECT_TRUE(ExitedWith(WaitForExitSince(*run.pty, closed, 1s), 129)) << "within a second of the close";
        EXPECT_EQ(Entries(*run.home), run.before) << "a file was written";
    }
}

// A crash signal from outside: the terminal comes back before the default
// action kills the program (prlimit keeps the core file away).
TEST(SetupSignals, ACrashRestoresTheTerminalAndDiesByItsSignal) {
    constexpr std::array<int, 7> Crashes = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
    std::vector<Session> runs = StartSessions(Crashes.size() * 2, {"/usr/bin/prlimit", "--core=0"});
    for (Session& run : runs) ASSERT_TRUE(Reach(*run.pty, run.moment));

    for (std::size_t i = 0; i < runs.size(); ++i) runs[i].pty->Signal(Crashes[i / 2]);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Session& run = runs[i];
        SCOPED_TRACE(std::string(strsignal(Crashes[i / 2])) + ", " + NameOf(run.moment));
        auto status = run.pty->WaitForExit(2s);
        ASSERT_TRUE(status);
        EXPECT_FALSE(status->exited) << "exit " << status->code;
        EXPECT_EQ(status->signal, Crashes[i / 2]);
        EXPECT_TRUE(TerminalRestored(*run.pty));
        EXPECT_EQ(Entries(*run.home), run.before) << "a file was written";
    }
}

// Lines of an strace log of the writes (-e trace=write -xx -s 1) and of the
// signals that arrived.
std::vector<std::string> TraceLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool WritesReleaseBytes(const std::string& line) {
    return line.rfind("write(", 0) == 0 && line.find(", \"\\x18\"") != std::string::npos;
}

std::vector<std::string> TracedWrites(const std::string& log) {
    return {"/usr/bin/strace", "-qq", "-o", log, "-e", "trace=write", "-xx", "-s", "1"};
}

// The writes of a run that shows the setup screen and ends with Esc, as strace
// traces them, for the runs with a signal that follow.
::testing::AssertionResult TraceAPlainRun(std::vector<std::string>& lines) {
    ProgramDirectory measured;
    std::string log = measured.WorkingDirectory() + "/writes";
    PtySession first(Under(measured, TracedWrites(log)));
    auto shown = SetupScreenShown(first);
    if (!shown) return shown;
    first.Send(Esc);
    auto ended = ExitedWith(first.WaitForExit(), 0);
    if (!ended) return ended;
    lines = TraceLines(log);
    return ::testing::AssertionSuccess();
}

// The normal end releases the terminal in one step that no ending signal can
// cut: a SIGTERM that strace sends at the very write of the release bytes
// (the one starting with CAN, found by a first run) still finds the terminal
// restored afterwards, modes included.
TEST(SetupSignals, ASignalWhileTheTerminalIsReleasedStillRestoresIt) {
    if (!StraceCanTrace())
        GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    std::vector<std::string> lines;
    ASSERT_TRUE(TraceAPlainRun(lines));
    auto writes = std::count_if(lines.begin(), std::find_if(lines.begin(), lines.end(), WritesReleaseBytes),
                                [](const std::string& line) { return line.rfind("write(", 0) == 0; });
    ASSERT_LT(static_cast<std::size_t>(writes), lines.size()) << "no write of the release bytes";

    ProgramDirectory home;
    std::string signalled = home.WorkingDirectory() + "/writes";
    std::vector<std::string> wrapper = TracedWrites(signalled);
    wrapper.insert(wrapper.end(), {"-e", "inject=write:signal=TERM:when=" + std::to_string(writes + 1)});
    PtySession pty(Under(home, wrapper));
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 143));
    EXPECT_TRUE(TerminalRestored(pty));
    // The signal came with the release's write, not with another one.
    lines = TraceLines(signalled);
    auto signal = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("--- SIGTERM", 0) == 0; });
    auto lastWrite = std::find_if(std::make_reverse_iterator(signal), lines.rend(),
                                  [](const std::string& line) { return line.rfind("write(", 0) == 0; });
    ASSERT_NE(signal, lines.end());
    ASSERT_NE(lastWrite, lines.rend());
    EXPECT_TRUE(WritesReleaseBytes(*lastWrite)) << *lastWrite;
}

// The byte count of a traced write to the terminal, -1 for any other line.
long WrittenToTerminal(const std::string& line) {
    if (line.rfind("write(1, ", 0) != 0) return -1;
    const std::size_t equals = line.rfind(" = ");
    return equals == std::string::npos ? -1 : std::stol(line.substr(equals + 3));
}

// A stop that comes in the middle of a frame waits for the frame's end: strace
// lets the first frame's write take only its first 100 bytes and sends SIGTSTP
// with it; the rest of the frame is written before the terminal is given back.
// (Here the program's process group has no job-control shell, so the kernel
// drops the stop itself: the program takes the terminal back and goes on.)
TEST(SetupSignals, AStopInTheMiddleOfAFrameWaitsForTheFramesEnd) {
    if (!StraceCanTrace())
        GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    std::vector<std::string> lines;
    ASSERT_TRUE(TraceAPlainRun(lines));
    std::size_t frameWrite = 0;
    long frameBytes = -1;
    for (std::size_t i = 0, writes = 0; i < lines.size() && frameBytes < 0; ++i) {
        if (lines[i].rfind("write(", 0) != 0) continue;
        ++writes;
        if (WrittenToTerminal(lines[i]) > 1000) {
            frameWrite = writes;
            frameBytes = WrittenToTerminal(lines[i]);
        }
    }
    ASSERT_GT(frameBytes, 0) << "no write of the first frame";

    ProgramDirectory home;
    std::string signalled = home.WorkingDirectory() + "/writes";
    std::vector<std::string> wrapper = TracedWrites(signalled);
    wrapper.insert(wrapper.end(),
                   {"-e", "inject=write:signal=TSTP:retval=100:when=" + std::to_string(frameWrite)});
    PtySession pty(Under(home, wrapper));
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.Output().find('\x18') != std::string::npos; }))
        << "the stop did not give the terminal back";
    ASSERT_TRUE(SetupScreenShown(pty)) << "the screen was not drawn again";
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    EXPECT_TRUE(TerminalRestored(pty));

    lines = TraceLines(signalled);
    auto stop = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("--- SIGTSTP", 0) == 0; });
    ASSERT_NE(stop, lines.end());
    auto next = std::find_if(stop, lines.end(), [](const std::string& line) { return WrittenToTerminal(line) >= 0; });
    ASSERT_NE(next, lines.end());
    EXPECT_EQ(WrittenToTerminal(*next), frameBytes - 100) << "not the rest of the frame first: " << *next;
    EXPECT_TRUE(std::any_of(next + 1, lines.end(), WritesReleaseBytes)) << "no release after the frame";
}

// Under a job-control shell the program is a job. The shell waits for a line
// after the stop, then covers the whole alternate screen with other text and
// colours and waits again; on fg the program must take the terminal back and
// draw every cell anew.
TEST(SetupSignals, StopGivesTheTerminalBackAndContinueRedrawsTheWholeScreen) {
    ProgramDirectory home;
    const std::string script =
        "\"$0\"; read -r line; "
        "printf '\\033[?1049h\\033[1;33;41m\\033[H'; "
        "for row in $(seq 25); do printf '%080d' 0 | tr 0 X; done; "
        "read -r line; fg";
    PtySession pty(Under(home, {"/bin/bash", "-m", "-c", script}));
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Send(std::string(Enter) + std::string(Enter) + std::string(Up));
    ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :2"));
    pty.Pump(100ms);
    Snapshot before = TakeSnapshot(pty);

    int job = pty.ForegroundProcessGroup();
    ASSERT_GT(job, 0);
    ASSERT_NE(job, pty.Pid()) << "the shell did not start the program as a job";
    ::kill(-job, SIGTSTP);
    ASSERT_TRUE(pty.WaitUntil([&] { return e2e::ProcessState(job) == 'T'; })) << "the program did not stop";
    pty.Pump(100ms);
    EXPECT_TRUE(TerminalRestored(pty));

    pty.Send("\r");
    ASSERT_TRUE(pty.WaitForText(25, "XXXXXXXXXX")) << "the shell did not draw over the screen";
    ASSERT_FALSE(ShowsSnapshot(pty, before));
    pty.Send("\r");
    EXPECT_TRUE(WaitForSnapshot(pty, before)) << "not the whole screen was drawn again";
    pty.Send(Up);
    ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :3")) << "keys do not arrive after the stop";
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    Bytes want = DefaultConfig();
    want[1] = 3;
    EXPECT_EQ(home.Read(ConfigName), want);
}

// Ctrl-Z stops the program only where a job-control shell will resume it:
// under bash -m it gives the terminal back and fg draws the screen again;
// under a shell without job control (a BBS menu's system()) and as the
// terminal's session leader it stays the key code 26, which no field takes.
TEST(SetupSignals, CtrlZSuspendsOnlyUnderAJobControlShell) {
    struct Case {
        const char* name;
        std::vector<std::string> wrapper;
        bool suspends;
    };
    const Case cases[] = {
        {"bash -m", {"/bin/bash", "-m", "-c", "\"$0\"; echo stopped; read -r line; fg"}, true},
        {"sh without job control", {"/bin/sh", "-c", "\"$0\""}, false},
        {"the terminal's session leader", {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ProgramDirectory home;
        PtySession pty(Under(home, test.wrapper));
        ASSERT_TRUE(SetupScreenShown(pty));
        pty.Send(std::string(Enter) + std::string(Enter) + std::string(Up));
        ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :2"));
        const int job = pty.ForegroundProcessGroup();
        const std::size_t before = pty.Output().size();
        pty.Send("\x1a");
        if (test.suspends) {
            ASSERT_NE(job, pty.Pid()) << "the shell did not start the program as a job";
            ASSERT_TRUE(pty.WaitUntil([&] { return e2e::ProcessState(job) == 'T'; })) << "the program did not stop";
            ASSERT_TRUE(pty.WaitUntil([&] { return pty.ShowsText("stopped"); })) << pty.ScreenText();
            EXPECT_TRUE(TerminalRestored(pty));
            EXPECT_FALSE(pty.ShowsText("Color name caller"));
            pty.Send("\r");
            ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :2")) << "fg did not draw the screen again";
        }
        pty.Send(Up);
        ASSERT_TRUE(pty.WaitForText(6, "Color name caller       :3")) << "keys do not arrive after Ctrl-Z";
        if (!test.suspends) {
            EXPECT_EQ(pty.Output().find("\x1b[?1049l", before), std::string::npos) << "the terminal was given back";
        }
        pty.Send(Esc);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
        Bytes want = DefaultConfig();
        want[1] = 3;
        EXPECT_EQ(home.Read(ConfigName), want);
    }
}

// Without an alternate screen (the Linux console, PC ANSI terminals) the shell
// writes on the program's own screen: the stop prints it again first, so the
// shell's lines come below it and the screen stays whole above them.
TEST(SetupSignals, AStopWithoutAnAlternateScreenLeavesTheScreenWholeAboveTheShell) {
    ProgramDirectory home;
    const std::string script = "\"$0\"; printf 'shell after the stop'; read -r line; fg";
    PtyOptions options = Under(home, {"/bin/bash", "-m", "-c", script});
    options.term = "linux";
    PtySession pty(options);
    ASSERT_TRUE(SetupScreenShown(pty));
    pty.Pump(100ms);
    std::vector<std::string> rows;
    for (int y = 1; y <= 25; ++y) rows.push_back(pty.RowText(y));

    int job = pty.ForegroundProcessGroup();
    ASSERT_GT(job, 0);
    ASSERT_NE(job, pty.Pid()) << "the shell did not start the program as a job";
    ::kill(-job, SIGTSTP);
    ASSERT_TRUE(pty.WaitUntil([&] { return e2e::ProcessState(job) == 'T'; })) << "the program did not stop";
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.RowText(25) == "shell after the stop"; })) << pty.ScreenText();
    // The screen's rows, moved up as a block by the rows the shell wrote below.
    int up = 0;
    while (up < 25 && pty.RowText(25 - up) != rows[24]) ++up;
    ASSERT_LT(up, 25) << "the screen's last row is gone:\n" << pty.ScreenText();
    for (int y = 25 - up; y >= 1 && y + up - 1 >= 0; --y)
        EXPECT_EQ(pty.RowText(y), rows[static_cast<std::size_t>(y + up - 1)]) << "row " << y;

    pty.Send("\r");
    ASSERT_TRUE(pty.WaitForText(1, rows[0])) << "the screen was not drawn again";
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
}

}  // namespace
