// How a save keeps the file as a multi-user install has it: the new file
// takes the old one's owner, group and mode and replaces it by a rename, or,
// where a new file could not keep it as it was, the image is written over the
// old file in place. A kill at any step of a save leaves the old file whole,
// also on a filesystem without O_TMPFILE (no_tmpfile), where the new file has
// a hidden name while it is written.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Plays an account apart from root and BbsUser. It is used by number alone, and chown by root
// takes any number, so it needs no passwd entry.
constexpr uid_t OtherUser = 12347;

struct stat StatOf(const std::string& path) {
    // Zeroed first, so a path that lstat cannot read comes back as owner 0, group 0, mode 0 and
    // inode 0 instead of leftover stack bytes.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// Owner, group and permission bits: what the door's account needs of the file.
struct Keeping {
    uid_t owner;
    gid_t group;
    mode_t mode;
    // EXPECT_EQ on two Keepings uses this comparison, so one difference in owner, group or mode
    // fails the check.
    bool operator==(const Keeping&) const = default;
};

// The mask drops the file type and keeps the permission, set-id and sticky bits: a regular file's
// 0100640 becomes 0640, the form in which the cases give their modes.
Keeping KeepingOf(const struct stat& info) { return {info.st_uid, info.st_gid, info.st_mode & 07777}; }

// GoogleTest finds this by its name and signature and prints a failed comparison as uid:gid and an
// octal mode, such as 0640 as 640. The stream keeps std::oct until told otherwise, hence std::dec
// at the end.
void PrintTo(const Keeping& keeping, std::ostream* out) {
    *out << keeping.owner << ":" << keeping.group << " " << std::oct << keeping.mode << std::dec;
}

// Needs root. The mode comes after the chown because a change of owner can clear set-id bits, and
// a mode set last stands as given.
void Own(const ProgramDirectory& home, const std::string& name, uid_t owner, gid_t group, mode_t mode) {
    EXPECT_EQ(::chown(home.File(name).c_str(), owner, group), 0) << name;
    ::chmod(home.File(name).c_str(), mode);
}

// The test tells the two apart by inode number: a rename puts another inode under the name, a
// write in place keeps the old one.
enum class Way { Renamed, InPlace };

struct KeptSave {
    const char* name;
    // Prepares the directory; returns the wrapper that runs the program.
    std::function<std::vector<std::string>(const ProgramDirectory&)> prepare;
    bool protocols;  // qzt: FLGPROT.CFG, else lastuser.CFG
    Way way;
    const char* otherName = nullptr;  // a hard link that must show the new contents
};

const Bytes ZeroProtocols(ProtocolFileSize, 0);
// Longer than 1793 bytes, so that leaving the list at once still saves it: a
// file that holds what a save would write is left as it is.
const Bytes LongZeroProtocols(ProtocolFileSize + 7, 0);

const std::vector<KeptSave> KeptSaves = {
    {"lastuser.CFG of the BBS account, saved by root",
     [](const ProgramDirectory& home) {
         home.Write(ConfigName, DefaultConfig());
         Own(home, ConfigName, BbsUser, BbsGroup, 0640);
         return std::vector<std::string>{};
     },
     false, Way::Renamed},
    {"FLGPROT.CFG of the BBS account, saved by root",
     [](const ProgramDirectory& home) {
         home.Write(ProtocolName, LongZeroProtocols);
         Own(home, ProtocolName, BbsUser, BbsGroup, 0604);
         return std::vector<std::string>{};
     },
     true, Way::Renamed},
    {"lastuser.CFG with a second hard link",
     [](const ProgramDirectory& home) {
         home.Write(ConfigName, DefaultConfig());
         // A rename would move just one of the two names to the new file and leave the other on
         // the old contents, so this save has to write through the shared inode.
         std::filesystem::create_hard_link(home.File(ConfigName), home.File("lastuser.BAK"));
         return std::vector<std::string>{};
     },
     false, Way::InPlace, "lastuser.BAK"},
    {"the account's own lastuser.CFG in a directory it cannot write",
     [](const ProgramDirectory& home) {
         home.Write(ConfigName, DefaultConfig());
         // The account may write the file itself but can add no name to the directory, so there is
         // no place for a new file and no rename.
         Own(home, ConfigName, BbsUser, BbsGroup, 0644);
         return AsUser(home, BbsUser, BbsGroup);
     },
     false, Way::InPlace},
    {"lastuser.CFG of the BBS account on a filesystem without O_TMPFILE",
     [](const ProgramDirectory& home) {
         home.Write(ConfigName, DefaultConfig());
         Own(home, ConfigName, BbsUser, BbsGroup, 0640);
         return std::vector<std::string>{NO_TMPFILE_PATH};
     },
     false, Way::Renamed},
    {"another account's group-writable FLGPROT.CFG, whose owner a new file could not keep",
     [](const ProgramDirectory& home) {
         home.Write(ProtocolName, LongZeroProtocols);
         Own(home, ProtocolName, OtherUser, BbsGroup, 0664);
         ::chmod(std::filesystem::path(home.File(ProtocolName)).parent_path().c_str(), 0777);
         return AsUser(home, BbsUser, BbsGroup);
     },
     true, Way::InPlace},
};

// One case with all it needs while the others run beside it. Members are destroyed in reverse
// order, so the session in pty ends before home takes its directory away.
struct KeptRun {
    const KeptSave* save = nullptr;
    std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
    struct stat before {};
    std::vector<std::string> names;
    std::unique_ptr<PtySession> pty;
};

// Works in three passes: start all programs, bring each to its screen and press Esc, then collect
// the results. The programs run side by side, so their start-up and save times overlap instead of
// adding up.
TEST(SaveWays, ASaveKeepsOwnerGroupModeAndLinks) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other accounts can only be made by root";
    std::vector<KeptRun> runs;
    for (const KeptSave& save : KeptSaves) {
        KeptRun run;
        run.save = &save;
        std::vector<std::string> wrapper = save.prepare(*run.home);
        // Taken after prepare has set owner and mode and before the program starts, so it is the
        // state that the save has to keep.
        run.before = StatOf(run.home->File(save.protocols ? ProtocolName : ConfigName));
        run.names = run.home->Files();
        PtyOptions options =
            Under(*run.home, wrapper, save.protocols ? std::vector<std::string>{"qzt"} : std::vector<std::string>{});
        options.captureStderr = true;
        run.pty = std::make_unique<PtySession>(options);
        runs.push_back(std::move(run));
    }
    for (KeptRun& run : runs) {
        SCOPED_TRACE(run.save->name);
        if (run.save->protocols) {
            ASSERT_TRUE(ProtocolListStands(*run.pty));
        } else {
            ASSERT_TRUE(SetupScreenShown(*run.pty));
            run.pty->Send(Up);  // the header length to 2
            ASSERT_TRUE(run.pty->WaitForText(4, "Length Headeransi       :2 "));
        }
        run.pty->Send(Esc);
    }
    Bytes config = DefaultConfig();
    // Byte 10 is the header length, which the Up key raised from its default 1 to 2. The changed
    // byte shows that the new image reached the file, not just that the old one survived.
    config[10] = 2;
    for (KeptRun& run : runs) {
        const KeptSave& save = *run.save;
        SCOPED_TRACE(save.name);
        EXPECT_TRUE(ExitedWith(run.pty->WaitForExit(), 0));
        EXPECT_EQ(run.pty->Stderr(), "");
        const std::string& name = save.protocols ? ProtocolName : ConfigName;
        const Bytes& want = save.protocols ? ZeroProtocols : config;
        struct stat after = StatOf(run.home->File(name));
        EXPECT_EQ(run.home->Read(name), want);
        EXPECT_EQ(KeepingOf(after), KeepingOf(run.before));
        if (save.way == Way::Renamed) {
            // The new file exists before the old one goes, so its inode number cannot be the old
            // one used again.
            EXPECT_NE(after.st_ino, run.before.st_ino) << "not replaced by a rename";
        } else {
            EXPECT_EQ(after.st_ino, run.before.st_ino) << "not written in place";
        }
        if (save.otherName != nullptr) {
            EXPECT_EQ(run.home->Read(save.otherName), want);
        }
        // The same names as before the start also mean that no temporary file stayed behind.
        EXPECT_EQ(run.home->Files(), run.names) << "a file came or went";
    }
}

// strace stops the program at the first call of a step of the save and sends
// it a signal there: SIGKILL, which no handler sees, or SIGTERM.
struct KillPoint {
    const char* step;
    // A comma-separated list in strace's own syntax, put unchanged into both its trace and its
    // inject option; the rename has three calls because the C library may use any of them.
    const char* syscalls;
    int signal = SIGKILL;
    bool existing = true;           // lastuser.CFG was there before
    bool withoutTmpfile = false;    // on a filesystem without O_TMPFILE: a named temporary file
    bool leavesHiddenCopy = false;  // the one window a kill -9 can leave something in
};

// Fields left out keep their defaults: SIGKILL, an existing file, O_TMPFILE available, nothing
// left over. A file made with O_TMPFILE has no name until linkat, so a kill before that leaves no
// trace, while one between linkat and the rename leaves the hidden name. SIGTERM can be handled,
// so there the temporary file must be gone.
const std::vector<KillPoint> KillPoints = {
    {"while the new image is flushed", "fsync"},
    {"as the new file gets its hidden name", "linkat"},
    {"as the named new file is renamed over the old one", "rename,renameat,renameat2", SIGKILL, true, false, true},
    {"as a new lastuser.CFG gets its name", "linkat", SIGKILL, false},
    {"while a named temporary file is flushed", "fsync", SIGKILL, true, true, true},
    {"SIGTERM while a named temporary file is flushed", "fsync", SIGTERM, true, true},
};

// For fsync and SIGKILL this gives trace=fsync and inject=fsync:signal=KILL:when=1, as
// sigabbrev_np returns the name without SIG. The trace itself goes to /dev/null, to keep it off
// the program's screen.
std::vector<std::string> SignalAt(const KillPoint& point) {
    std::vector<std::string> wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                        std::string("trace=") + point.syscalls, "-e",
                                        std::string("inject=") + point.syscalls + ":signal=" +
                                            sigabbrev_np(point.signal) + ":when=1"};
    // Has to be the last word: strace then runs this wrapper, and the wrapper runs the program
    // that follows it.
    if (point.withoutTmpfile) wrapper.push_back(NO_TMPFILE_PATH);
    return wrapper;
}

struct KilledRun {
    const KillPoint* point = nullptr;
    std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
    std::vector<std::string> before;
    std::unique_ptr<PtySession> pty;
};

TEST(SaveWays, AKillDuringASaveLeavesTheOldFileWhole) {
    if (!StraceCanTrace())
        GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    const Bytes stored = RandomBytes(ConfigSize, 11);
    std::vector<KilledRun> runs;
    for (const KillPoint& point : KillPoints) {
        KilledRun run;
        run.point = &point;
        if (point.existing) run.home->Write(ConfigName, stored);
        run.before = run.home->Files();
        run.pty = std::make_unique<PtySession>(Under(*run.home, SignalAt(point)));
        runs.push_back(std::move(run));
    }
    for (KilledRun& run : runs) {
        SCOPED_TRACE(run.point->step);
        ASSERT_TRUE(SetupScreenShown(*run.pty));
        run.pty->Send(Esc);
    }
    for (KilledRun& run : runs) {
        const KillPoint& point = *run.point;
        ProgramDirectory& home = *run.home;
        SCOPED_TRACE(point.step);
        auto status = run.pty->WaitForExit();
        if (point.signal == SIGKILL) {
            ASSERT_TRUE(status);
            EXPECT_FALSE(status->exited) << "exit " << status->code;
            EXPECT_EQ(status->signal, SIGKILL);
        } else {
            EXPECT_TRUE(ExitedWith(status, 128 + point.signal));
        }
        EXPECT_EQ(home.Read(ConfigName), point.existing ? std::optional<Bytes>(stored) : std::nullopt);
        std::vector<std::string> after = home.Files();
        if (!point.leavesHiddenCopy) {
            EXPECT_EQ(after, run.before);
            continue;
        }
        // The hidden copy is whole; the next save removes it once it is old.
        ASSERT_EQ(after.size(), run.before.size() + 1) << ::testing::PrintToString(after);
        auto copy = std::find_if(after.begin(), after.end(), [](const std::string& name) { return name[0] == '.'; });
        ASSERT_NE(copy, after.end());
        EXPECT_EQ(copy->rfind(".lastuser.CFG.lastuser-setup-", 0), 0u) << *copy;
        EXPECT_TRUE(copy->ends_with(".tmp")) << *copy;
        std::optional<Bytes> hidden = home.Read(*copy);
        const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, home.File(*copy).c_str(), old, 0), 0);
        PtySession next(home.Options());
        ASSERT_TRUE(SetupScreenShown(next));
        EXPECT_TRUE(ExitedWith(LeaveWithEsc(next), 0));
        EXPECT_EQ(home.Read(ConfigName), hidden) << "the hidden copy is not the whole image the save writes";
        EXPECT_EQ(home.Files(), run.before);
    }
}

// sudo in the BBS account's door directory: what the program makes there is
// the account's, so the door, running as it, can read and write it. A user
// other than root makes its own files, as anywhere.
TEST(SaveWays, NewFilesInAnAccountsDirectoryGoToThatAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other accounts can only be made by root";
    struct Run {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> made;
    };
    const Run runs[] = {
        {"the setup screen with the debug log", {"/debug"}, {"DEBUG001.QXD", ConfigName}},
        {"the protocol list", {"qzt"}, {ProtocolName}},
        {"--set of both files", {"--set", "colour.name=3", "--set", "protocol.1.name=Zmodem"},
         {ConfigName, ProtocolName}},
    };
    // As root, the directory belongs to the BBS account and the new files must follow it. As the
    // account, the directory belongs to OtherUser but is open to all, so a program that copied the
    // directory's owner in that case too would fail.
    for (bool asRoot : {true, false}) {
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string(run.what) + (asRoot ? " as root" : " as the account itself"));
            ProgramDirectory home;
            std::string door = std::filesystem::path(home.File(ConfigName)).parent_path().string();
            std::vector<std::string> wrapper;
            if (asRoot) {
                EXPECT_EQ(::chown(door.c_str(), BbsUser, BbsGroup), 0);
            } else {
                wrapper = AsUser(home, BbsUser, BbsGroup);
                EXPECT_EQ(::chown(door.c_str(), OtherUser, BbsGroup), 0);
                ::chmod(door.c_str(), 0777);
            }
            PtySession pty(Under(home, wrapper, run.arguments));
            // The two screens wait for Esc before they save and end; the --set run asks for no key
            // and ends by itself.
            if (run.arguments.front() == "qzt") {
                ASSERT_TRUE(ProtocolListStands(pty));
                pty.Send(Esc);
            } else if (run.arguments.front() == "/debug") {
                ASSERT_TRUE(SetupScreenShown(pty));
                pty.Send(Esc);
            }
            EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
            for (const std::string& name : run.made) {
                struct stat info = StatOf(home.File(name));
                EXPECT_EQ(info.st_uid, BbsUser) << name;
                EXPECT_EQ(info.st_gid, BbsGroup) << name;
            }
        }
    }
}

}  // namespace
