/*
 * Tests the timed wait for a directory lock, the choice of directory for a linked file, and nested
 * holds. OtherRun plays a second run within the same process: its single try without waiting shows
 * whether a directory is locked at that moment.
 */
#include "platform/dos/save_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A descriptor of the directory of its own, as another run would open it:
// flock locks of two opens exclude each other even in one process.
class OtherRun {
public:
    explicit OtherRun(const std::filesystem::path& directory)
        : fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    // Closing the descriptor also gives up a lock that TryLock took.
    ~OtherRun() { ::close(fd); }
    // A copy would close the same descriptor twice.
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    LockOutcome TryLock() {
        int error = 0;
        // On success the lock stays with this object until it is destroyed; a Busy answer takes
        // nothing.
        return LockDirectory(fd, 0ms, error);
    }

private:
    int fd;
};

TEST(SaveLock, ARunWaitsForTheLockAndGetsItOnceReleased) {
    TempDirectory dir;
    auto first = std::make_unique<OtherRun>(dir.path());
    EXPECT_EQ(first->TryLock(), LockOutcome::Taken);
    int error = 0;
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // With a poll of 50 ms the tries come at about 0, 50, 100 and 150 ms; the last is past the 120
    // ms and gives Busy.
    EXPECT_EQ(LockDirectory(fd, 120ms, error), LockOutcome::Busy);
    first.reset();
    EXPECT_EQ(LockDirectory(fd, 0ms, error), LockOutcome::Taken);
    ::close(fd);
}

TEST(SaveLock, TheDirectoryAFileIsSavedInIsWhereItsLinksLead) {
    TempDirectory dir;
    std::filesystem::create_directories(dir.path() / "shared" / "deeper");
    std::filesystem::create_directory(dir.path() / "door");
    dir.Write("shared/deeper/lastuser.CFG", {1});
    // A relative target is read from the directory the link lies in, here door. The target is
    // itself a link, made in the next step, so the walk has to follow two links to reach
    // shared/deeper.
    std::filesystem::create_symlink("../shared/link.CFG", dir.path() / "door" / "lastuser.CFG");
    std::filesystem::create_symlink(dir.File("shared/deeper/lastuser.CFG"), dir.path() / "shared" / "link.CFG");
    struct Row {
        const char* name;
        std::string path;
        std::filesystem::path directory;
    };
    const Row rows[] = {
        {"a chain of links, relative and whole", dir.File("door/lastuser.CFG"), dir.path() / "shared" / "deeper"},
        {"a file not there yet", dir.File("door/missing.CFG"), dir.path() / "door"},
        {"a file of the current directory", "lastuser.CFG", std::filesystem::current_path()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string shown;
        int fd = OpenSaveDirectory(row.path, shown).fd;
        ASSERT_GE(fd, 0);
        struct stat opened {}, wanted {};
        ::fstat(fd, &opened);
        ::stat(row.directory.c_str(), &wanted);
        // The inode shows that the right directory was opened, whatever text is given for it;
        // shown is checked separately, as a path free of links.
        EXPECT_EQ(opened.st_ino, wanted.st_ino);
        EXPECT_EQ(shown, std::filesystem::canonical(row.directory).string());
        ::close(fd);
    }
    std::string shown;
    EXPECT_LT(OpenSaveDirectory(dir.File("gone/lastuser.CFG"), shown).fd, 0) << "a missing directory";
}

TEST(SaveLock, AHoldLocksTheSaveDirectoriesOnceAndReleasesThemAtItsEnd) {
    TempDirectory dir;
    std::filesystem::create_directory(dir.path() / "shared");
    dir.Write("shared/FLGPROT.CFG", {1});
    std::filesystem::create_symlink(dir.File("shared/FLGPROT.CFG"), dir.path() / "FLGPROT.CFG");
    // Both are only opened here; no lock is asked for until TryLock.
    OtherRun door(dir.path()), shared(dir.path() / "shared");
    {
        // Two files of one directory by name, but the second is a link into shared, so two
        // directories must be locked.
        SaveLock both({dir.File("lastuser.CFG"), dir.File("FLGPROT.CFG")});
        EXPECT_EQ(door.TryLock(), LockOutcome::Busy);
        EXPECT_EQ(shared.TryLock(), LockOutcome::Busy) << "the linked file's directory";
        {
            // The save inside a --set that holds the lock already.
            SaveLock again({dir.File("lastuser.CFG")});
        }
        EXPECT_EQ(door.TryLock(), LockOutcome::Busy) << "an inner hold keeps the outer one's lock";
    }
    // Taken after the block shows that the counts of both holds came down to zero and the
    // descriptors were closed.
    EXPECT_EQ(door.TryLock(), LockOutcome::Taken);
    EXPECT_EQ(shared.TryLock(), LockOutcome::Taken);
}

}  // namespace
}  // namespace platform
