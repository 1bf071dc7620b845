/*
 * Checks the debug log on real files in the fixture's directory: its line layout, its name, when
 * it is written and how a failure ends the program. SetUp fixes the clock, finds the program
 * directory and turns debugging on, so a test can call WriteDebug at once; tests that need another
 * node, switch or file change it first. A failing WriteDebug ends in a ProgramEnded exception,
 * which StopOf catches and hands back as a value to compare.
 */
#include "door/startup/debug_log.h"

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>
#include <string>

#include "door/startup/command_line.h"
#include "door/startup/startup_test_fixture.h"

namespace door {

namespace {

class DebugLogTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // One-digit month, day, hour, minute, second and hundredths show that each is filled to
        // two digits: 01-05-00  09:05:03.07.
        host.clockStart = {2000, 1, 5, 9, 5, 3, 7};
        DoorSupportInit();
        // DoorSupportInit turns debugging off, so the switch is set after it.
        Startup.DebugMode = true;
    }

    // The exit code and report of a WriteDebug that stops the program.
    platform::ProgramEnded StopOf(std::string_view message) {
        try {
            WriteDebug(message);
        } catch (const platform::ProgramEnded& ended) {
            return ended;
        }
        return {-1, "WriteDebug returned"};
    }
};

TEST_F(DebugLogTest, LineLayoutToTheCharacter) {
    const std::string prefix = " % 01-05-00  09:05:03.07   ";
    // The time stamp part is 27 characters and 27 + 228 = 255, the longest line; the "yz" of the
    // fourth case falls off.
    const std::string longest(228, 'x');
    const struct {
        std::string message;
        std::string line;
    } cases[] = {
        {"InitVideo Begin", prefix + "InitVideo Begin"},
        {"", prefix},
        {longest, prefix + longest},
        {longest + "yz", prefix + longest},
        {"\xFE Using DesqView video address ", prefix + "\xFE Using DesqView video address "},
    };
    for (const auto& c : cases) {
        // WriteDebug appends, so a line left from the case before would stand in front of this
        // one.
        std::filesystem::remove(dir / "DEBUG001.QXD");
        WriteDebug(c.message);
        EXPECT_EQ(FileText(dir / "DEBUG001.QXD"), c.line + "\r\n") << c.message;
    }
}

TEST_F(DebugLogTest, FileNameStaysInTheProgramDirectory) {
    const struct {
        std::string node;
        const char* file;
    } cases[] = {
        {"001", "DEBUG001.QXD"}, {"", "DEBUG.QXD"}, {"ode", "DEBUGode.QXD"}, {"/..", "DEBUG_...QXD"},
        {"..", "DEBUG...QXD"},   {"a/b", "DEBUGa_b.QXD"},
    };
    // Without care, node "/.." would write "...QXD" into this subdirectory.
    std::filesystem::create_directory(dir / "DEBUG");
    for (const auto& c : cases) {
        // The subdirectory DEBUG has no such extension and stays for the check below.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".QXD") std::filesystem::remove(entry.path());
        Startup.ThisNode = c.node;
        WriteDebug("line");
        EXPECT_EQ(Logs(), (std::map<std::string, std::vector<std::string>>{{c.file, {"line"}}})) << c.node;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "DEBUG")) << c.node;
    }
}

TEST_F(DebugLogTest, NodeSwitchWithSlashesLogsInsideTheDirectory) {
    std::filesystem::create_directory(dir / "DEBUG");
    platform::SetProgramArguments({"lastuser-setup", "/debug", "/n/../x"});
    ParseCommandLine();
    EXPECT_EQ(Startup.ThisNode, "/..");
    EXPECT_EQ(LogMessages(dir / "DEBUG_...QXD"), std::vector<std::string>{"GetThisNode = /.."});
    EXPECT_TRUE(std::filesystem::is_empty(dir / "DEBUG"));
}

TEST_F(DebugLogTest, OffTouchesNoFile) {
    Startup.DebugMode = false;
    WriteDebug("line");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(DebugLogTest, AppendsToAnExistingLog) {
    std::ofstream(dir / "DEBUG001.QXD", std::ios::binary) << " % 12-31-99  23:59:59.99   old run\r\n";
    WriteDebug("first");
    // 1230 ms on 05:03.07 make 05:04.30, so the second line also shows that the time is read anew
    // for each call.
    host.elapsed += std::chrono::milliseconds(1230);
    WriteDebug("second");
    EXPECT_EQ(FileLines(dir / "DEBUG001.QXD"), (std::vector<std::string>{
                                                   " % 12-31-99  23:59:59.99   old run",
                                                   " % 01-05-00  09:05:03.07   first",
                                                   " % 01-05-00  09:05:04.30   second",
                                               }));
}

// The clock turns to the next day while a line is written: its date and time
// still come from one moment.
TEST_F(DebugLogTest, ALineAtMidnightTakesDateAndTimeFromOneReading) {
    host.clockReadings = {{1999, 12, 31, 23, 59, 59, 99}, {2000, 1, 1, 0, 0, 0, 0}};
    WriteDebug("midnight");
    EXPECT_EQ(FileLines(dir / "DEBUG001.QXD"), std::vector<std::string>{" % 12-31-99  23:59:59.99   midnight"});
}

// A full disk as a file-size limit gives it: the write fails with EFBIG, and
// SIGXFSZ, which would end the test, is ignored meanwhile.
constexpr rlim_t LimitBytes = 64;

// Runs step under the limit and hands on its result. The step must not throw, because the old
// limit and handler are put back after it returns; StopOf meets this for ProgramEnded by returning
// it.
template <typename Step>
auto WithFileSizeLimit(Step step) {
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Lowering just the soft limit leaves the hard one alone, so the process may raise it again
    // afterwards.
    limited.rlim_cur = LimitBytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    auto result = step();
    ::signal(SIGXFSZ, oldHandler);
    ::setrlimit(RLIMIT_FSIZE, &old);
    return result;
}

// A directory or device in the log's place fails with 5, which is not "file not found", so no new
// log is made there. The full-size log still opens, but it holds 64 bytes already, so its first
// added byte goes over the limit and the write ends with 101.
TEST_F(DebugLogTest, UnwritableLogStopsWithItsStatus) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        int status;
    } cases[] = {
        {"log name taken by a directory", [](const auto& d) { std::filesystem::create_directory(d / "DEBUG001.QXD"); },
         5},
        {"log name taken by a device", [](const auto& d) { std::filesystem::create_symlink("/dev/full", d / "DEBUG001.QXD"); },
         5},
        {"log at the file-size limit",
         [](const auto& d) { std::ofstream(d / "DEBUG001.QXD", std::ios::binary) << std::string(LimitBytes, 'x'); },
         101},
    };
    for (const auto& c : cases) {
        EmptyDirectory();
        c.prepare(dir);
        platform::ProgramEnded ended = WithFileSizeLimit([&] { return StopOf("line"); });
        EXPECT_EQ(ended.exitCode, c.status) << c.name;
        EXPECT_NE(ended.report.find((dir / "DEBUG001.QXD").string()), std::string::npos) << c.name << ": " << ended.report;
    }
}

TEST_F(DebugLogTest, ProgramDirIsTheDirectoryOfTheProgramPath) {
    const std::string deep = "/srv/bbs/doors/a-rather-long-directory-name-for-the-last-callers-door/node-setup/";
    // A path without a directory gives an empty text, not "./", and the long one comes back uncut.
    const struct {
        std::string path;
        std::string programDir;
    } cases[] = {
        {"/tmp/x/lastuser-setup", "/tmp/x/"},
        {"/lastuser-setup", "/"},
        {"lastuser-setup", ""},
        {"", ""},
        {deep + "lastuser-setup", deep},
    };
    for (const auto& c : cases) {
        platform::SetProgramPath(c.path);
        FindProgramDir();
        EXPECT_EQ(Startup.ProgramDir, c.programDir) << c.path;
    }
}

}  // namespace

}  // namespace door
