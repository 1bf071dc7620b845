// Saving lastuser.CFG and FLGPROT.CFG, and writing the debug log, when the
// write cannot succeed or must not happen: the program stops with the status
// that names the failure and a report on stderr, the old file stays whole, no
// temporary file is left behind and nothing waits. Two setups that save into
// one directory at once leave one whole record.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;

// Where the failing save is reached.
enum class Reach {
    SetupEsc,     // the setup screen, left with Esc
    SetupLoad,    // the setup screen's start, which reads lastuser.CFG before the first frame
    ProtocolEsc,  // the protocol list (qzt), left with Esc
    ProtocolLoad,  // the protocol list's start, which creates a missing file
    StartUp        // the door's start-up, which writes the debug log (QX_DEBUG=ON)
};

struct SaveFault {
    const char* name;
    std::function<void(const ProgramDirectory&)> prepare;
    std::vector<std::string> wrapper;
    Reach reach;
    std::string file;  // the file the report names
    int code;
    const char* meaning;
    std::string cause = {};  // after the path, where the program knows it; {file} is the whole path
    std::string changes = {};  // the --set lines the stop prints of this run's changes
};

std::vector<std::string> FileSizeLimit(int bytes) {
    std::string limit = std::to_string(bytes);
    return {"/usr/bin/prlimit", "--fsize=" + limit + ":" + limit};
}

const Bytes StoredConfig = RandomBytes(ConfigSize, 7);
// A record whose values the screens show as they are.
const Bytes ShownConfig = [] {
    Bytes record = DefaultConfig();
    record[0] = 3, record[1] = 12, record[10] = 4, record[20] = 1;
    return record;
}();
const Bytes StoredProtocols = RandomBytes(ProtocolFileSize, 8);
const std::string LogName = "DEBUG001.QXD";

void MakeFifo(const ProgramDirectory& home, const std::string& name) { ::mkfifo(home.File(name).c_str(), 0666); }

// A listening socket's file stays after the socket is closed.
void MakeSocket(const ProgramDirectory& home, const std::string& name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = home.File(name);
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

// A file that is there but that this run could not save stops the screen
// before its first frame, with the way on.
const std::string ReadOnlyWayOn = "read-only: chmod u+w {file} to edit it, or --show to read it";

// A file-size limit also raises SIGXFSZ, which must not end the program: the
// write is to fail with EFBIG and stop with status 101.
const std::vector<SaveFault> SaveFaults = {
    // The stored header length (137) is out of range: the screen shows and saves 1.
    {"lastuser.CFG over a file-size limit",
     [](const ProgramDirectory& home) { home.Write(ConfigName, StoredConfig); }, FileSizeLimit(10), Reach::SetupEsc,
     ConfigName, 101, "disk write error", {}, "  --set header.length=1"},
    {"a new lastuser.CFG over a file-size limit", [](const ProgramDirectory&) {}, FileSizeLimit(10), Reach::SetupEsc,
     ConfigName, 101, "disk write error"},
    {"FLGPROT.CFG over a file-size limit",
     // Longer than 1793 bytes, so that the list left at once still saves.
     [](const ProgramDirectory& home) { home.Write(ProtocolName, RandomBytes(ProtocolFileSize + 7, 8)); },
     FileSizeLimit(1000),
     Reach::ProtocolEsc, ProtocolName, 101, "disk write error"},
    {"a directory in place of lastuser.CFG",
     [](const ProgramDirectory& home) { std::filesystem::create_directory(home.File(ConfigName)); }, {},
     Reach::SetupLoad, ConfigName, 5, "access denied", "not a regular file"},
    {"a read-only lastuser.CFG",
     [](const ProgramDirectory& home) {
         home.Write(ConfigName, StoredConfig);
         ::chmod(home.File(ConfigName).c_str(), 0444);
     },
     {}, Reach::SetupLoad, ConfigName, 5, "access denied", ReadOnlyWayOn},
    {"a read-only FLGPROT.CFG",
     [](const ProgramDirectory& home) {
         home.Write(ProtocolName, StoredProtocols);
         ::chmod(home.File(ProtocolName).c_str(), 0444);
     },
     {}, Reach::ProtocolLoad, ProtocolName, 5, "access denied", ReadOnlyWayOn},
    {"FLGPROT.CFG a link into a missing directory",
     [](const ProgramDirectory& home) {
         std::filesystem::create_symlink("missing/FLGPROT.CFG", home.File(ProtocolName));
     },
     {}, Reach::ProtocolLoad, ProtocolName, 3, "path not found"},
    // Nothing that is not a file may block, be read or take a save: 5 before the screen.
    {"a FIFO in place of lastuser.CFG", [](const ProgramDirectory& home) { MakeFifo(home, ConfigName); }, {},
     Reach::SetupLoad, ConfigName, 5, "access denied", "not a regular file"},
    {"a socket in place of lastuser.CFG", [](const ProgramDirectory& home) { MakeSocket(home, ConfigName); }, {},
     Reach::SetupLoad, ConfigName, 5, "access denied", "not a regular file"},
    {"a FIFO in place of FLGPROT.CFG", [](const ProgramDirectory& home) { MakeFifo(home, ProtocolName); }, {},
     Reach::ProtocolLoad, ProtocolName, 5, "access denied", "not a regular file"},
    {"a FIFO in place of the debug log", [](const ProgramDirectory& home) { MakeFifo(home, LogName); }, {},
     Reach::StartUp, LogName, 5, "access denied", "not a regular file"},
    {"a read-only debug log",
     [](const ProgramDirectory& home) {
         home.Write(LogName, e2e::BytesOf("old line\r\n"));
         ::chmod(home.File(LogName).c_str(), 0444);
     },
     {}, Reach::StartUp, LogName, 5, "access denied", "read-only"},
};

// In a sticky directory that everyone may write, a link that neither the user
// nor the directory's owner made is not followed, whatever the system's
// protected_symlinks setting: the file it points to stays as it was.
void PlantLink(const ProgramDirectory& home, const std::string& name) {
    home.Write("victim", StoredConfig);
    ::chmod(std::filesystem::path(home.File(name)).parent_path().c_str(), 01777);
    std::filesystem::create_symlink("victim", home.File(name));
    EXPECT_EQ(::lchown(home.File(name).c_str(), 12345, 12345), 0);
}

const std::vector<SaveFault> PlantedLinks = {
    {"another user's link as lastuser.CFG", [](const ProgramDirectory& home) { PlantLink(home, ConfigName); }, {},
     Reach::SetupLoad, ConfigName, 5, "access denied", "a symbolic link of uid 12345 to a file of root, not followed"},
    {"another user's link as FLGPROT.CFG", [](const ProgramDirectory& home) { PlantLink(home, ProtocolName); }, {},
     Reach::ProtocolLoad, ProtocolName, 5, "access denied", "a symbolic link of uid 12345 to a file of root, not followed"},
    {"another user's link as the debug log", [](const ProgramDirectory& home) { PlantLink(home, LogName); }, {},
     Reach::StartUp, LogName, 5, "access denied", "a symbolic link of uid 12345 to a file of root, not followed"},
};

struct Attempt {
    const SaveFault* fault = nullptr;
    std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
    std::vector<Entry> before;
    std::unique_ptr<PtySession> pty;
};

void ExpectEachFaultStops(const std::vector<SaveFault>& faults) {
    std::vector<Attempt> attempts;
    for (const SaveFault& fault : faults) {
        Attempt attempt;
        attempt.fault = &fault;
        fault.prepare(*attempt.home);
        attempt.before = Entries(*attempt.home);
        bool protocols = fault.reach == Reach::ProtocolEsc || fault.reach == Reach::ProtocolLoad;
        PtyOptions options =
            Under(*attempt.home, fault.wrapper, protocols ? std::vector<std::string>{"qzt"} : std::vector<std::string>{});
        if (fault.reach == Reach::StartUp) options.environment.push_back("QX_DEBUG=ON");
        options.captureStderr = true;
        attempt.pty = std::make_unique<PtySession>(options);
        attempts.push_back(std::move(attempt));
    }
    for (Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.fault->name);
        switch (attempt.fault->reach) {
        case Reach::SetupEsc: ASSERT_TRUE(SetupScreenShown(*attempt.pty)); break;
        case Reach::ProtocolEsc: ASSERT_TRUE(ProtocolListStands(*attempt.pty)); break;
        case Reach::SetupLoad:
        case Reach::ProtocolLoad:
        case Reach::StartUp: continue;
        }
        attempt.pty->Send(Esc);
    }
    for (Attempt& attempt : attempts) {
        const SaveFault& fault = *attempt.fault;
        SCOPED_TRACE(fault.name);
        EXPECT_TRUE(ExitedWith(attempt.pty->WaitForExit(), fault.code));
        std::string cause = fault.cause;
        if (std::size_t at = cause.find("{file}"); at != std::string::npos)
            cause.replace(at, 6, attempt.home->File(fault.file));
        std::string report = "lastuser-setup: runtime error " + std::to_string(fault.code) + " (" + fault.meaning +
                             "): " + attempt.home->File(fault.file) + (cause.empty() ? "" : " (" + cause + ")") + "\n";
        if (!fault.changes.empty())
            report += ChangesPrinted(std::filesystem::path(attempt.home->File(fault.file)).parent_path().string(),
                                     fault.changes);
        EXPECT_EQ(attempt.pty->Stderr(), report);
        EXPECT_TRUE(TerminalRestored(*attempt.pty));
        EXPECT_EQ(Entries(*attempt.home), attempt.before) << "the directory changed";
    }
}

TEST(SetupSaves, AFailedSaveStopsWithItsStatusAndLeavesTheOldFileWhole) { ExpectEachFaultStops(SaveFaults); }

// A screen's save that stops (the file made read-only while the screen stood)
// prints this run's changes after the report, as a command that makes them.
TEST(SetupSaves, AFailedScreenSavePrintsTheChangesAsACommandThatMakesThem) {
    struct Row {
        const char* name;
        bool protocols;
        Bytes stored;
        std::string keys;  // after the screen stands: one change...
        std::function<bool(PtySession&)> changed;  // ...which the screen then shows
        std::string set;  // the --set printed
        Bytes after;      // the file once the printed command ran
    };
    Bytes raised = ShownConfig;
    raised[10] = 5;
    Bytes named(ProtocolFileSize, 0);
    const Bytes counted = e2e::BytesOf("\x06Zmodem");  // entry 1's name, a counted text
    std::copy(counted.begin(), counted.end(), named.begin());
    const std::vector<Row> rows = {
        {"the setup screen", false, ShownConfig, std::string(Up),
         [](PtySession& pty) { return static_cast<bool>(pty.WaitForText(4, "Length Headeransi       :5 ")); },
         "header.length=5", raised},
        {"the protocol list", true, Bytes(ProtocolFileSize, 0), std::string(Enter) + "Zmodem" + std::string(Esc),
         [](PtySession& pty) { return static_cast<bool>(pty.WaitForText(4, " 1  Zmodem ")); },
         "protocol.1.name=Zmodem", named},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramDirectory home;
        const std::string& name = row.protocols ? ProtocolName : ConfigName;
        home.Write(name, row.stored);
        PtyOptions options = home.Options(row.protocols ? std::vector<std::string>{"qzt"} : std::vector<std::string>{});
        options.captureStderr = true;
        PtySession pty(options);
        ASSERT_TRUE(row.protocols ? ProtocolListStands(pty) : SetupScreenShown(pty));
        pty.Send(row.keys);
        ASSERT_TRUE(row.changed(pty)) << pty.ScreenText();
        const std::string file = home.File(name);
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        pty.Send(Esc);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 5));
        const std::string directory = std::filesystem::path(file).parent_path().string();
        EXPECT_EQ(pty.Stderr(), "lastuser-setup: runtime error 5 (access denied): " + file + " (read-only)\n" +
                                    ChangesPrinted(directory, "  --set " + row.set));
        const std::string command = "lastuser-setup -C " + directory + " \\\n  --set " + row.set;
        EXPECT_EQ(home.Read(name), row.stored) << "nothing saved";

        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        e2e::DetachedResult pasted = e2e::RunWithoutTerminal(
            "/bin/sh", {"-c", command}, {"PATH=" + std::filesystem::path(home.Program()).parent_path().string() + ":/usr/bin:/bin"});
        EXPECT_EQ(pasted.status.code, 0) << pasted.err;
        EXPECT_EQ(home.Read(name), row.after);
    }
}

TEST(SetupSaves, AnotherUsersLinkInAStickySharedDirectoryIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "a link owned by another user can only be made by root";
    ExpectEachFaultStops(PlantedLinks);
}

// Both leave at the same moment; three directories side by side.
TEST(SetupSaves, TwoSetupsSavingAtOnceLeaveOneWholeRecord) {
    struct Pair {
        std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
        std::unique_ptr<PtySession> raising, lowering;
    };
    std::vector<Pair> pairs(3);
    for (Pair& pair : pairs) {
        pair.raising = std::make_unique<PtySession>(pair.home->Options());
        pair.lowering = std::make_unique<PtySession>(pair.home->Options());
    }
    for (Pair& pair : pairs) {
        ASSERT_TRUE(SetupScreenShown(*pair.raising));
        ASSERT_TRUE(SetupScreenShown(*pair.lowering));
        pair.raising->Send(Up);
        pair.lowering->Send(Down);
        ASSERT_TRUE(pair.raising->WaitForText(4, "Length Headeransi       :2 "));
        ASSERT_TRUE(pair.lowering->WaitForText(4, "Length Headeransi       :15"));
    }
    for (Pair& pair : pairs) {
        pair.raising->Send(Esc);
        pair.lowering->Send(Esc);
    }
    Bytes raised = DefaultConfig();
    raised[10] = 2;
    Bytes lowered = DefaultConfig();
    lowered[10] = 15;
    for (Pair& pair : pairs) {
        EXPECT_TRUE(ExitedWith(pair.raising->WaitForExit(), 0));
        EXPECT_TRUE(ExitedWith(pair.lowering->WaitForExit(), 0));
        std::vector<Entry> entries = Entries(*pair.home);
        ASSERT_EQ(entries.size(), 1u) << ::testing::PrintToString(entries);
        EXPECT_EQ(entries[0].name, ConfigName);
        std::optional<Bytes> saved = pair.home->Read(ConfigName);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(*saved == raised || *saved == lowered) << ::testing::PrintToString(*saved);
    }
}

// Leaving a screen whose save would write what the file holds already: the
// file keeps its inode and times, the end is as ever. The file's time is set
// back first, so a save in the same second shows too.
TEST(SetupSaves, ASaveThatWouldChangeNoByteWritesNothing) {
    const Bytes& stored = ShownConfig;
    struct Row {
        const char* name;
        bool protocols;
        // After the screen stands, before Esc; returns what stderr is to say.
        std::function<std::string(const ProgramDirectory&, PtySession&)> meanwhile;
    };
    auto nothing = [](const ProgramDirectory&, PtySession&) { return std::string(); };
    const std::vector<Row> rows = {
        {"the setup screen left at once", false, nothing},
        {"the protocol list left at once", true, nothing},
        {"the setup screen's change, made by another program meanwhile", false,
         [](const ProgramDirectory& home, PtySession& pty) {
             pty.Send(Up);
             EXPECT_TRUE(pty.WaitForText(4, "Length Headeransi       :5 "));
             e2e::DetachedResult set = e2e::RunWithoutTerminal(home.Program(), {"--set", "header.length=5"});
             EXPECT_EQ(set.status.code, 0) << set.err;
             return "lastuser-setup: " + home.File(ConfigName) +
                    " was changed by another program meanwhile: kept header.length\n";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramDirectory home;
        const std::string& name = row.protocols ? ProtocolName : ConfigName;
        home.Write(name, row.protocols ? StoredProtocols : stored);
        const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, home.File(name).c_str(), past, 0), 0);
        PtyOptions options = home.Options(row.protocols ? std::vector<std::string>{"qzt"} : std::vector<std::string>{});
        options.captureStderr = true;
        PtySession pty(options);
        ASSERT_TRUE(row.protocols ? ProtocolListStands(pty) : SetupScreenShown(pty));
        const std::string said = row.meanwhile(home, pty);
        struct stat before {};
        ASSERT_EQ(::stat(home.File(name).c_str(), &before), 0);
        const std::optional<Bytes> held = home.Read(name);
        EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(pty), 0));
        EXPECT_EQ(pty.Stderr(), said);
        struct stat after {};
        ASSERT_EQ(::stat(home.File(name).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "written";
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "written";
        EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec) << "changed";
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "changed";
        EXPECT_EQ(home.Read(name), held);
        EXPECT_EQ(home.Files(), std::vector<std::string>{name});
    }
}

}  // namespace
