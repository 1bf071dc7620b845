/*
 * Runs the environment step of the start-up against real directories and the in-memory host. Tests
 * in which the program goes on call GetEnvironment directly; those in which it ends use
 * ExitCodeOfStartUp, which turns the ProgramEnded exception into a number. The environment,
 * working directory and log file outlive a table row, so the loops set or clear what their
 * expectations depend on.
 */
#include "door/startup/environment.h"

#include <optional>
#include <string>

#include "door/startup/command_line.h"
#include "door/startup/debug_log.h"
#include "door/startup/startup_test_fixture.h"

namespace door {

namespace {

using EnvironmentTest = StartupTest;
using LogMap = std::map<std::string, std::vector<std::string>>;

// Callers ask for one character more than the text they expect, so the blank compared at the end
// shows that nothing follows it.
std::string RowStart(int y, std::size_t length) { return platform::MemoryHost::RowText(y).substr(0, length); }

bool RowIsBlank(int y) { return platform::MemoryHost::RowText(y) == std::string(platform::ScreenColumns, ' '); }

// The test's directory by an absolute path short enough for RASEM's 45
// characters whatever TMPDIR is: the working directory, through /proc.
const std::string Here = "/proc/self/cwd";

// The variable can only turn the log on: with /DEBUG given, the value "off" leaves it on. Letter
// case is ignored but blanks are not, so " ON" and "ON " do not count.
TEST_F(EnvironmentTest, QxDebugSwitchesTheLogOn) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> qxDebug;
        bool debug;
    } cases[] = {
        {{}, std::nullopt, false}, {{}, "ON", true},    {{}, "on", true},        {{}, "oN", true},
        {{}, " ON", false},        {{}, "ON ", false},  {{}, "OFF", false},      {{}, "", false},
        {{}, "ONE", false},        {{"/debug"}, std::nullopt, true},             {{"/DEBUG"}, "off", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"lastuser-setup"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        platform::SetProgramArguments(arguments);
        // The unset case passes QX_DEBUGX=ON, so a lookup that matched only the start of a name
        // would fail here.
        platform::SetProgramEnvironment(c.qxDebug ? std::vector<std::string>{"QX_DEBUG=" + *c.qxDebug}
                                                  : std::vector<std::string>{"QX_DEBUGX=ON"});
        std::filesystem::remove(dir / "DEBUG001.QXD");
        // GetEnvironment has no path that sets DebugMode to false, so a row expecting false after
        // one expecting true relies on the calls before it to put it back.
        DoorSupportInit();
        ParseCommandLine();
        GetEnvironment();
        const std::string value = c.qxDebug.value_or("(unset)");
        EXPECT_EQ(Startup.DebugMode, c.debug) << value;
        const LogMap logs =
            c.debug ? LogMap{{"DEBUG001.QXD", {"GetEnvironment Begin", "GetEnvironment End"}}} : LogMap{};
        EXPECT_EQ(Logs(), logs) << value;
    }
}

TEST_F(EnvironmentTest, ExistingSemaphoreDirectoryPasses) {
    std::filesystem::create_directory(dir / "sem");
    std::filesystem::current_path(dir);
    const std::string sem = Here + "/sem";
    // A path of exactly 45 characters, followed by more that the cut drops.
    const std::string cutPoint = Here + "/" + std::string(44 - Here.size(), 'c');
    // Here has 14 characters, so with the slash and 30 letters cutPoint has 45; the directory made
    // in dir is the 30-letter part.
    std::filesystem::create_directory(dir / cutPoint.substr(Here.size() + 1));
    const struct {
        std::optional<std::string> rasem;
        std::string verified;
    } cases[] = {
        {std::nullopt, "/"}, {sem, sem + "/"}, {sem + "/", sem + "/"}, {"sem", "sem/"},
        {"/", "/"},          {"", "/"},        {cutPoint + "/missing-part-beyond-45", ""},
    };
    for (const auto& c : cases) {
        const std::string value = c.rasem.value_or("(unset)");
        platform::SetProgramEnvironment(c.rasem ? std::vector<std::string>{"RASEM=" + *c.rasem}
                                                : std::vector<std::string>{});
        DoorSupportInit();
        EXPECT_NO_THROW(GetEnvironment()) << value;
        EXPECT_EQ(std::filesystem::current_path(), dir) << value;
        EXPECT_TRUE(RowIsBlank(1)) << value;
        EXPECT_EQ(host.totalDelay.count(), 0) << value;
        // GetEnvironment makes the cut to 45, VerifyDirectory does not: handed the full cutPoint
        // value it would end the program, so that row leaves verified empty to skip the direct
        // call.
        if (!c.verified.empty()) {
            // Unset reads as empty, as GetEnvironment takes it.
            EXPECT_EQ(VerifyDirectory(c.rasem.value_or("")), c.verified) << value;
            EXPECT_EQ(std::filesystem::current_path(), dir) << value;
        }
    }
}

TEST_F(EnvironmentTest, MissingSemaphoreDirectoryEndsWithSix) {
    // Linux has no drives: a drive form fails even where such a directory exists.
    std::filesystem::create_directory(dir / "C:");
    const std::string missing = Here + "/missing";
    const struct {
        std::string rasem;
        bool qxDebug;
        std::string shown;
        int delayMs;
    } cases[] = {
        {missing, false, missing, 2000},
        {missing + "/", true, missing, 4000},
        {"C:", false, "C:", 2000},
        {"C:/", false, "C:", 2000},
        {"c:" + Here, false, "c:" + Here, 2000},
        {std::string(60, 'm'), false, std::string(45, 'm'), 2000},
    };
    for (const auto& c : cases) {
        StartAgain();
        // The directory named C: lies in dir, so only from here do the drive rows show a refusal
        // despite an existing directory.
        std::filesystem::current_path(dir);
        std::filesystem::remove(dir / "DEBUG001.QXD");
        std::vector<std::string> environment{"RASEM=" + c.rasem};
        if (c.qxDebug) environment.push_back("QX_DEBUG=ON");
        platform::SetProgramEnvironment(environment);

        EXPECT_EQ(ExitCodeOfStartUp(), 6) << c.rasem;
        const std::string notice = "A Directory Change error has occured trying to locate";
        EXPECT_EQ(RowStart(1, notice.size() + 1), notice + " ") << c.rasem;
        EXPECT_EQ(platform::AttrAt(1, 1), 0x0F) << c.rasem;
        EXPECT_EQ(platform::AttrAt(static_cast<int>(notice.size()), 1), 0x0F) << c.rasem;
        EXPECT_EQ(RowStart(2, c.shown.size() + 1), c.shown + " ") << c.rasem;
        EXPECT_EQ(platform::AttrAt(1, 2), 0x0A) << c.rasem;
        // One pause of 2000 ms follows the message, and a second when the debug log is on, which
        // makes 4000.
        EXPECT_EQ(host.totalDelay.count(), c.delayMs) << c.rasem;
        // The door layer's exit handler is not installed yet, so light green stays in force.
        EXPECT_EQ(platform::Dos.ConsoleAttr, 0x0A) << c.rasem;
        // The halt comes inside VerifyDirectory, so "GetEnvironment End" is not written.
        const LogMap logs =
            c.qxDebug ? LogMap{{"DEBUG001.QXD", {"GetEnvironment Begin", "Error Locating : " + c.shown}}} : LogMap{};
        EXPECT_EQ(Logs(), logs) << c.rasem;
    }
}

TEST_F(EnvironmentTest, ReportShowsTheDirectoryThroughTheAnsiPipeline) {
    // A colour code inside the name is removed; an ANSI sequence takes effect.
    const std::string prefix = Here + "/x";
    platform::SetProgramEnvironment({"RASEM=" + prefix + "\v[1Fy\x1b[1;31mz"});
    ASSERT_LE(prefix.size() + 12, 45u);
    EXPECT_EQ(ExitCodeOfStartUp(), 6);
    // Columns count from 1: x is the last character of prefix, x + 1 the y, still light green, and
    // x + 2 the z, turned light red (0x0C) by the sequence 1;31.
    const int x = static_cast<int>(prefix.size());
    EXPECT_EQ(RowStart(2, prefix.size() + 3), prefix + "yz ");
    EXPECT_EQ(platform::AttrAt(x, 2), 0x0A);
    EXPECT_EQ(platform::AttrAt(x + 1, 2), 0x0A);
    EXPECT_EQ(platform::AttrAt(x + 2, 2), 0x0C);
    EXPECT_EQ(platform::CharAt(x + 3, 2), ' ');
}

// VerifyDirectory reads the current directory before it looks at the name, so this ends the
// program even with RASEM unset, and does so without DirectoryChangeError's text or pause.
TEST_F(EnvironmentTest, UnreadableCurrentDirectoryEndsWithSixAndNoMessage) {
    std::filesystem::create_directory(dir / "gone");
    std::filesystem::current_path(dir / "gone");
    std::filesystem::remove(dir / "gone");
    EXPECT_EQ(ExitCodeOfStartUp(), 6);
    for (int y = 1; y <= platform::ScreenRows; ++y) EXPECT_TRUE(RowIsBlank(y)) << "row " << y;
    EXPECT_EQ(host.totalDelay.count(), 0);
}

}  // namespace

}  // namespace door
