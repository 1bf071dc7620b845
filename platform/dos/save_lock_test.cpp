/*
 * Tests the lock from its parts up to the whole: how LockFile waits, which file OpenLockOf opens
 * or refuses, where FindSaveDirectory ends, then SaveLock with its stops and waits. The tests work
 * on real files in a TempDirectory, and OtherRun plays the second run inside the same process. A
 * test that builds a SaveLock sets up a MemoryHost first, because a stop then arrives as a
 * ProgramEnded exception, which HoldEnd turns into a value to compare.
 */
#include "platform/dos/save_lock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/run_time.h"
#include "platform/testing/memory_host.h"
#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string Lock(LockFileName);

// The lock file of a directory opened as another run opens it: flock locks of
// two opens exclude each other even in one process.
class OtherRun {
public:
    // Without O_EXCL this makes the lock file or opens the one there, so an OtherRun can come
    // before or after the SaveLock it competes with.
    explicit OtherRun(const fs::path& directory)
        : fd(::open((directory / Lock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660)) {}
    ~OtherRun() { ::close(fd); }
    // A copy would close the same descriptor number a second time, perhaps after another file had
    // been given it.
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    // One try, no waiting. A lock it takes stays held until Release or the destructor.
    LockOutcome TryLock() {
        int error = 0;
        return LockFile(fd, 0ms, error);
    }
    void Release() { ::flock(fd, LOCK_UN); }

private:
    int fd;
};

// An O_PATH descriptor is enough for fstat and as the base of the openat calls, and needs no read
// permission on the directory.
int OpenDirectory(const fs::path& directory) { return ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

// Each file by its path, as a SaveLock takes them.
std::vector<FileName*> Named(std::vector<FileName>& files) {
    // The pointers lead into the caller's vector, which must neither grow nor go away while they
    // are in use.
    std::vector<FileName*> named;
    for (FileName& file : files) named.push_back(&file);
    return named;
}

// The end a SaveLock stopped the program with; exit 0 when it did not.
ProgramEnded HoldEnd(const std::vector<std::string>& paths, const LockPatience& patience = {}) {
    std::vector<FileName> files(paths.begin(), paths.end());
    try {
        // A lock taken here is dropped again as the block ends, so the result tells how the try
        // went and leaves nothing held.
        SaveLock hold(Named(files), patience);
    } catch (const ProgramEnded& end) {
        return end;
    }
    return {0, {}};
}

TEST(SaveLock, ARunWaitsForTheLockAndGetsItOnceReleased) {
    TempDirectory dir;
    // On the heap so that reset can close its descriptor in the middle of the test, as the end of
    // a run would.
    auto first = std::make_unique<OtherRun>(dir.path());
    EXPECT_EQ(first->TryLock(), LockOutcome::Taken);
    int directory = OpenDirectory(dir.path());
    LockTarget target = OpenLockOf(directory, "lastuser.CFG");
    ASSERT_GE(target.fd, 0) << target.cause;
    EXPECT_EQ(target.name, Lock);
    int error = 0;
    EXPECT_EQ(LockFile(target.fd, 120ms, error), LockOutcome::Busy);
    int pauses = 0;
    auto releaseOnTheThird = [&](std::chrono::milliseconds) {
        // The third pause closes the other run's descriptor, so the fourth try takes the lock and
        // no fourth pause follows.
        if (++pauses == 3) first.reset();
    };
    EXPECT_EQ(LockFile(target.fd, std::nullopt, error, releaseOnTheThird), LockOutcome::Taken);
    EXPECT_EQ(pauses, 3);
    ::close(target.fd);
    ::close(directory);
}

TEST(SaveLock, TheLockFileIsMadeForTheDirectorysWritersWhateverTheUmask) {
    // By open alone the masks would turn 0660 into 0660, 0640 and 0600; the fchmod in OpenLockOf
    // brings the last two back to 0660.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        TempDirectory dir;
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        mode_t before = ::umask(mask);
        int directory = OpenDirectory(dir.path());
        LockTarget target = OpenLockOf(directory, "lastuser.CFG");
        ::umask(before);
        ASSERT_GE(target.fd, 0) << target.cause;
        struct stat info {};
        ::lstat((dir.path() / Lock).c_str(), &info);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0660u);
        EXPECT_EQ(info.st_size, 0);
        ::close(target.fd);
        ::close(directory);
    }
}

TEST(SaveLock, ALockFileOnlyAWriterCouldHaveMadeIsTheOnlyOneTaken) {
    struct Row {
        const char* name;
        std::function<void(const TempDirectory&)> plant;
        std::string cause;  // empty: taken
    };
    const Row rows[] = {
        {"one made before, of the acting account", [](const TempDirectory& dir) { dir.Write(Lock, {}); }, ""},
        {"a symbolic link to a file of the account's",
         [](const TempDirectory& dir) {
             // The target would pass every check on its own, so the refusal can only come from the
             // link.
             dir.Write("elsewhere", {});
             fs::create_symlink(dir.File("elsewhere"), dir.path() / Lock);
         },
         Lock + " is a symbolic link"},
        {"a hard link",
         [](const TempDirectory& dir) {
             dir.Write(Lock, {});
             fs::create_hard_link(dir.path() / Lock, dir.path() / "second");
         },
         Lock + " has 2 hard links"},
        {"a directory", [](const TempDirectory& dir) { fs::create_directory(dir.path() / Lock); },
         Lock + " is not a regular file"},
        {"a FIFO, never waited on", [](const TempDirectory& dir) { ::mkfifo(dir.File(Lock).c_str(), 0660); },
         Lock + " is not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory dir;
        row.plant(dir);
        int directory = OpenDirectory(dir.path());
        LockTarget target = OpenLockOf(directory, "lastuser.CFG");
        EXPECT_EQ(target.cause, row.cause);
        // Each row ends in one of two ways: a descriptor without a cause, or a cause without a
        // descriptor.
        EXPECT_EQ(target.fd >= 0, row.cause.empty());
        if (target.fd >= 0) ::close(target.fd);
        ::close(directory);
    }
}

TEST(SaveLock, ALockFileOfAnotherAccountIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another account needs root to make";
    TempDirectory dir;
    dir.Write(Lock, {});
    // Only the file changes hands. The directory stays with the account running the test, so uid
    // 12347 matches neither owner that UnfitLockFile accepts.
    ASSERT_EQ(::chown(dir.File(Lock).c_str(), 12347, 12347), 0);
    int directory = OpenDirectory(dir.path());
    LockTarget target = OpenLockOf(directory, "lastuser.CFG");
    EXPECT_LT(target.fd, 0);
    EXPECT_EQ(target.cause, Lock + " belongs to uid 12347, neither to root nor to the directory's owner");
    ::close(directory);
}

// Root's file work as another account: the filesystem uid, which drops
// root's overriding of permissions while it is not 0.
class FileWorkAs {
public:
    // setfsuid returns the previous uid whether or not the change succeeds, so this one call both
    // switches and remembers.
    explicit FileWorkAs(uid_t user) : before(static_cast<uid_t>(::setfsuid(user))) {}
    ~FileWorkAs() { ::setfsuid(before); }
    FileWorkAs(const FileWorkAs&) = delete;
    FileWorkAs& operator=(const FileWorkAs&) = delete;

private:
    uid_t before;
};

TEST(SaveLock, ADirectoryThatTakesNoNewFileHasTheSavedFileLocked) {
    TempDirectory dir;
    dir.Write("lastuser.CFG", {1});
    ::chmod(dir.File("lastuser.CFG").c_str(), 0644);
    ::chmod(dir.path().c_str(), 0555);
    int directory = OpenDirectory(dir.path());
    LockTarget file, missing;
    {
        // Root would write in the directory despite mode 0555, so it works as uid 65534, which may
        // enter it and read the 0644 file but add no name. For any other account the call changes
        // nothing: as the owner it lacks the write bit too.
        FileWorkAs nobody(::geteuid() == 0 ? 65534 : ::geteuid());
        file = OpenLockOf(directory, "lastuser.CFG");
        // Neither a lock file nor a saved file can be opened here, which OpenLockOf tells by -1
        // with an empty cause; SaveLock passes over such a file.
        missing = OpenLockOf(directory, "FLGPROT.CFG");
    }
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_GE(file.fd, 0) << file.cause;
    EXPECT_EQ(file.name, "lastuser.CFG");
    struct stat locked {}, saved {};
    ::fstat(file.fd, &locked);
    ::stat(dir.File("lastuser.CFG").c_str(), &saved);
    // The inode shows that the descriptor is the saved file itself, not just that the name was
    // filled in.
    EXPECT_EQ(locked.st_ino, saved.st_ino);
    EXPECT_LT(missing.fd, 0);
    EXPECT_EQ(missing.cause, "") << "the save itself cannot make the file, and says so";
    EXPECT_FALSE(fs::exists(dir.path() / Lock));
    ::close(file.fd);
    ::close(directory);
}

TEST(SaveLock, TheDirectoryAFileIsSavedInIsWhereItsLinksLead) {
    TempDirectory dir;
    fs::create_directories(dir.path() / "shared" / "deeper");
    fs::create_directory(dir.path() / "door");
    dir.Write("shared/deeper/lastuser.CFG", {1});
    // A relative link is read from the directory it lies in, so this one leads from door/ to
    // shared/link.CFG, and the whole path in that second link leads on to shared/deeper.
    fs::create_symlink("../shared/link.CFG", dir.path() / "door" / "lastuser.CFG");
    fs::create_symlink(dir.File("shared/deeper/lastuser.CFG"), dir.path() / "shared" / "link.CFG");
    struct Row {
        const char* name;
        std::string path;
        fs::path directory;
        std::string file;
    };
    const Row rows[] = {
        {"a chain of links, relative and whole", dir.File("door/lastuser.CFG"), dir.path() / "shared" / "deeper",
         "lastuser.CFG"},
        {"a file not there yet", dir.File("door/missing.CFG"), dir.path() / "door", "missing.CFG"},
        {"a file of the current directory", "lastuser.CFG", fs::current_path(), "lastuser.CFG"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string shown;
        FileLocation place;
        ASSERT_TRUE(FindSaveDirectory(FileName(row.path), place, shown));
        struct stat opened {}, wanted {};
        ::fstat(place.directory, &opened);
        ::stat(row.directory.c_str(), &wanted);
        EXPECT_EQ(opened.st_ino, wanted.st_ino);
        // For the chain of links this text comes from /proc/self/fd, for the missing file from the
        // path as it was named; both must agree with the canonical path.
        EXPECT_EQ(shown, fs::canonical(row.directory).string());
        EXPECT_EQ(place.name, row.file);
        Release(place);
    }
    std::string shown;
    FileLocation place;
    // Nothing to release here: FindSaveDirectory has released `place` itself before it returns
    // false.
    EXPECT_FALSE(FindSaveDirectory(FileName(dir.File("gone/lastuser.CFG")), place, shown)) << "a missing directory";
}

TEST(SaveLock, AHoldLocksEachSaveDirectoryOnceAndReleasesThemAtItsEnd) {
    MemoryHost host;
    TempDirectory dir;
    fs::create_directory(dir.path() / "shared");
    dir.Write("shared/FLGPROT.CFG", {1});
    fs::create_symlink(dir.File("shared/FLGPROT.CFG"), dir.path() / "FLGPROT.CFG");
    {
        // Three files but two locks: the first and third share the directory's lock file, and the
        // linked one leads to shared/. If the third file's second open were kept, the hold would
        // wait on its own lock and stop as busy.
        std::vector<FileName> files{FileName(dir.File("lastuser.CFG")), FileName(dir.File("FLGPROT.CFG")),
                                    FileName(dir.File("DEBUG001.QXD"))};
        SaveLock both(Named(files));
        OtherRun door(dir.path()), shared(dir.path() / "shared");
        EXPECT_EQ(door.TryLock(), LockOutcome::Busy);
        EXPECT_EQ(shared.TryLock(), LockOutcome::Busy) << "the linked file's directory";
    }
    // Opened after the block, once SaveLock's destructor has closed its descriptors.
    OtherRun door(dir.path()), shared(dir.path() / "shared");
    EXPECT_EQ(door.TryLock(), LockOutcome::Taken);
    EXPECT_EQ(shared.TryLock(), LockOutcome::Taken);
}

TEST(SaveLock, AScriptGivesUpOnABusyLockAndAScreenWaitsSayingSoOnce) {
    MemoryHost host;
    TempDirectory dir;
    const std::string shown = fs::canonical(dir.path()).string();
    OtherRun other(dir.path());
    ASSERT_EQ(other.TryLock(), LockOutcome::Taken);

    // The 100 ms limit, cut down to whole seconds, gives the 0 in the report, and 0 takes the
    // plural.
    ProgramEnded script = HoldEnd({dir.File("lastuser.CFG")}, LockPatience{100ms, {}, {}});
    EXPECT_EQ(script.exitCode, SaveLockExitCode);
    EXPECT_EQ(script.report, "lastuser-setup: " + shown + " is locked by another run; gave up after 0 seconds, nothing written");

    int told = 0, pauses = 0;
    LockPatience screen{std::nullopt, [&] { ++told; }, [&](std::chrono::milliseconds) {
                            // With no limit only a release ends the wait. The fifth pause gives
                            // it, the next try succeeds, and the count stays at 5; as this pause
                            // does not sleep, the test takes no real waiting.
                            if (++pauses == 5) other.Release();
                        }};
    EXPECT_EQ(HoldEnd({dir.File("lastuser.CFG")}, screen).exitCode, 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(pauses, 5);
}

TEST(SaveLock, ALockThatCannotBeHadStopsTheSaveUnlessTheVariableAllowsIt) {
    MemoryHost host;
    TempDirectory dir;
    const std::string shown = fs::canonical(dir.path()).string();
    // A directory under the lock file's name makes the lock impossible for every account, root
    // included, so the test does not depend on who runs it.
    fs::create_directory(dir.path() / Lock);
    ::unsetenv(NoLockVariable);
    ProgramEnded stopped = HoldEnd({dir.File("lastuser.CFG")});
    EXPECT_EQ(stopped.exitCode, NoLockExitCode);
    EXPECT_EQ(stopped.report, "lastuser-setup: cannot lock " + shown + ": " + Lock +
                                  " is not a regular file; nothing written (LASTUSER_NO_LOCK=1 saves without the lock)");
    // Only the exact text "1" lets the save go on; "yes" still stops with NoLockExitCode.
    for (const char* value : {"yes", "1"}) {
        SCOPED_TRACE(value);
        ::setenv(NoLockVariable, value, 1);
        ProgramEnded end = HoldEnd({dir.File("lastuser.CFG")});
        EXPECT_EQ(end.exitCode, value == std::string("1") ? 0 : NoLockExitCode);
    }
    ::unsetenv(NoLockVariable);
    // The two stopped tries carried their cause in the report and left no note, so the one note
    // comes from the try that went on.
    EXPECT_EQ(TakeEndNotes(), std::vector<std::string>{"cannot lock " + shown + " (" + Lock +
                                                        " is not a regular file): saved without the lock between runs "
                                                        "(LASTUSER_NO_LOCK=1)"});
}

}  // namespace
}  // namespace platform
