// The quit keys of lastuser-setup: F10 and Ctrl-\ leave the setup screen, the
// protocol list and its form, and the size notice without saving anything,
// with exit code 80, the last screen left as it stood and one line on stderr.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;

constexpr std::string_view F10 = "\x1b[21~";
constexpr std::string_view CtrlBackslash = "\x1c";
const std::string QuitLine = "lastuser-setup: left with the quit key (F10 or Ctrl-\\): nothing was saved\n";

struct QuitKey {
    const char* name;
    std::string_view bytes;
};
const std::vector<QuitKey> QuitKeys = {{"F10", F10}, {"Ctrl-\\", CtrlBackslash}};

// The terminal's rows as text, from row `from` on.
std::vector<std::string> RowsFrom(const PtySession& pty, int from) {
    std::vector<std::string> rows;
    for (int y = from; y <= pty.Rows(); ++y) rows.push_back(pty.RowText(y));
    return rows;
}

// Presses the quit key and checks the end: code 80, the one stderr line, the
// terminal restored, and the screen as it stood printed on the normal screen
// (the last of its 25 rows' line breaks moves it up one row).
void QuitAndExpectTheScreenKept(PtySession& pty, std::string_view key) {
    pty.Pump(100ms);
    const std::vector<std::string> before = RowsFrom(pty, 2);
    pty.Send(key);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 80));
    EXPECT_EQ(pty.Stderr(), QuitLine);
    EXPECT_TRUE(TerminalRestored(pty));
    std::vector<std::string> after = RowsFrom(pty, 1);
    after.pop_back();
    EXPECT_EQ(after, before) << pty.ScreenText();
}

PtyOptions Captured(const ProgramDirectory& home, std::vector<std::string> arguments = {}) {
    PtyOptions options = home.Options(std::move(arguments));
    options.captureStderr = true;
    return options;
}

TEST(QuitKeys, LeaveTheSetupScreenWithoutSavingTheChanges) {
    for (const QuitKey& quit : QuitKeys) {
        for (bool withFile : {true, false}) {
            SCOPED_TRACE(std::string(quit.name) + (withFile ? ", lastuser.CFG there" : ", no lastuser.CFG"));
            ProgramDirectory home;
            const Bytes stored = DefaultConfig();
            if (withFile) home.Write(ConfigName, stored);
            PtySession pty(Captured(home));
            ASSERT_TRUE(SetupScreenShown(pty));
            // Changes in two fields, the last one still being edited.
            pty.Send(std::string(Up) + std::string(Enter) + std::string(Up) + std::string(Up));
            ASSERT_TRUE(pty.WaitForText(5, "Color Number caller/node:3"));
            QuitAndExpectTheScreenKept(pty, quit.bytes);
            EXPECT_EQ(home.Files(), withFile ? std::vector<std::string>{ConfigName} : std::vector<std::string>{});
            if (withFile) {
                EXPECT_EQ(home.Read(ConfigName), stored);
            }
        }
    }
}

// In the form the quit key would otherwise be typed: F10 as 0 and 68, a "D".
TEST(QuitKeys, LeaveTheProtocolListAndItsFormWithoutSaving) {
    for (const QuitKey& quit : QuitKeys) {
        for (bool inForm : {false, true}) {
            SCOPED_TRACE(std::string(quit.name) + (inForm ? " in the form" : " on the list"));
            ProgramDirectory home;
            const Bytes stored(ProtocolFileSize, 0);
            home.Write(ProtocolName, stored);
            PtySession pty(Captured(home, {"qzt"}));
            ASSERT_TRUE(ProtocolListStands(pty));
            pty.Send(Down);
            if (inForm) {
                pty.Send(std::string(Enter) + "Zmodem");
                ASSERT_TRUE(pty.WaitForText(9, "Name of protocol:  Zmodem"));
            }
            QuitAndExpectTheScreenKept(pty, quit.bytes);
            EXPECT_FALSE(pty.ShowsText("ZmodemD"));
            EXPECT_EQ(home.Files(), std::vector<std::string>{ProtocolName});
            EXPECT_EQ(home.Read(ProtocolName), stored);
        }
    }
}

// A missing FLGPROT.CFG is created as the list opens; the quit keys take it
// back, and nothing is said to be created.
TEST(QuitKeys, TakeBackTheProtocolFileTheListMadeAsItOpened) {
    for (const QuitKey& quit : QuitKeys) {
        SCOPED_TRACE(quit.name);
        ProgramDirectory home;
        PtySession pty(Captured(home, {"qzt"}));
        ASSERT_TRUE(ProtocolListStands(pty));
        ASSERT_EQ(home.Files(), std::vector<std::string>{ProtocolName});
        pty.Pump(100ms);
        pty.Send(quit.bytes);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 80));
        EXPECT_EQ(pty.Stderr(), QuitLine);
        EXPECT_EQ(home.Files(), std::vector<std::string>{});
    }
}

// What another program made of the file meanwhile is no longer the list's to
// take back. Where the save lock cannot be taken at the quit (another run's
// save holds it, or no lock can be had at all) the file stays too, one line
// says why, and the run still ends with 80: leaving never waits or fails.
TEST(QuitKeys, KeepTheProtocolFileTheListMadeWhereItMayNotTakeItBack) {
    struct Change {
        const char* name;
        void (*make)(const ProgramDirectory&) = nullptr;
        Bytes after = Bytes(ProtocolFileSize, 0);
        bool lockHeld = false;             // another run's save holds the lock at the quit
        std::vector<std::string> wrapper = {};  // the program under strace
        std::string kept = {};                  // after "created FILE" in its note; {directory} is the door directory
    };
    Bytes named(ProtocolFileSize, 0);
    named[0] = 6;
    std::string_view zmodem = "Zmodem";
    std::copy(zmodem.begin(), zmodem.end(), named.begin() + 1);
    const std::vector<Change> changes = {
        {.name = "a protocol set by --set",
         .make = [](const ProgramDirectory& home) {
             e2e::DetachedResult set = e2e::RunWithoutTerminal(home.Program(), {"--set", "protocol.1.name=Zmodem"});
             EXPECT_EQ(set.status.code, 0) << set.err;
         },
         .after = named},
        {.name = "the same zero bytes in a new file",
         .make = [](const ProgramDirectory& home) {
             home.Write("new", Bytes(ProtocolFileSize, 0));
             std::filesystem::rename(home.File("new"), home.File(ProtocolName));
         }},
        {.name = "another run's save holding the lock", .lockHeld = true,
         .kept = " as the list opened, and kept it: another run's save holds the lock"},
        // The first flock is the list's as it makes the file; every later one fails, the take-back's too.
        {.name = "no lock to be had (ENOLCK)",
         .wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock", "-e",
                     "inject=flock:error=ENOLCK:when=2+"},
         .kept = " as the list opened, and kept it: cannot lock {directory} (.lastuser-setup.lock: No locks available)"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        if (!change.wrapper.empty() && !StraceCanTrace()) continue;
        ProgramDirectory home;
        PtyOptions options = Under(home, change.wrapper, {"qzt"});
        options.captureStderr = true;
        // A sanitizer build's leak check at the end cannot work under strace's ptrace.
        options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        PtySession pty(options);
        ASSERT_TRUE(ProtocolListStands(pty));
        if (change.make) change.make(home);
        const int lock = change.lockHeld ? ::open(home.File(".lastuser-setup.lock").c_str(), O_RDWR | O_CLOEXEC) : -1;
        if (change.lockHeld) {
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        pty.Send(F10);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 80));
        if (lock >= 0) ::close(lock);
        std::string kept = change.kept;
        if (std::size_t at = kept.find("{directory}"); at != std::string::npos)
            kept.replace(at, 11, std::filesystem::path(home.File(ProtocolName)).parent_path().string());
        EXPECT_EQ(pty.Stderr(), "lastuser-setup: created " + home.File(ProtocolName) + kept + "\n" + QuitLine);
        EXPECT_EQ(home.Files(), std::vector<std::string>{ProtocolName});
        EXPECT_EQ(home.Read(ProtocolName), change.after);
    }
}

TEST(QuitKeys, LeaveWhileTheSizeNoticeStands) {
    for (const QuitKey& quit : QuitKeys) {
        SCOPED_TRACE(quit.name);
        ProgramDirectory home;
        PtyOptions options = Captured(home);
        options.rows = 22;
        PtySession pty(options);
        ASSERT_TRUE(pty.WaitForRow(1, "needs 80x23 or more, this terminal is 80x22"));
        ASSERT_TRUE(pty.WaitForRow(2, "F10 or Ctrl-\\ quits without saving"));
        pty.Send(quit.bytes);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 80));
        EXPECT_EQ(pty.Stderr(), QuitLine);
        EXPECT_TRUE(TerminalRestored(pty));
        EXPECT_EQ(home.Files(), std::vector<std::string>{});
    }
}

// --check-terminal shows them as keys and goes on.
TEST(QuitKeys, AreKeysOnTheTerminalCheck) {
    ProgramDirectory home;
    PtySession pty(Captured(home, {"--check-terminal"}));
    ASSERT_TRUE(pty.WaitForText(1, "terminal check"));
    pty.Send(F10);
    EXPECT_TRUE(pty.WaitUntil([&] { return pty.ShowsText("-> 0 68  F10"); })) << pty.ScreenText();
    pty.Send(CtrlBackslash);
    EXPECT_TRUE(pty.WaitUntil([&] { return pty.ShowsText("1C "); })) << pty.ScreenText();
    pty.Pump(200ms);
    EXPECT_FALSE(pty.WaitForExit(0ms)) << pty.ScreenText();
    pty.Send("\x1b");
    pty.Pump(200ms);
    pty.Send("\x1b");
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
}

}  // namespace
