/*
 * Checks which changes on disk the watch reports. Each test names the file with WatchDoorFile,
 * sets the watch up with ArmDoorFileWatch, and where that succeeds changes files and asks
 * TakeDoorFileEvents whether one of them counted. The order matters: changes made before arming
 * are not seen, which lets a test prepare its files first.
 */
#include "platform/dos/door_file_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/door_directory.h"
#include "platform/files/door_directory_open.h"
#include "platform/testing/memory_host.h"
#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// WatchDoorFile takes a handler, but TakeDoorFileEvents does not run it, so the tests that only
// read events pass this one.
FileLook NoLook() { return FileLook::Done; }

// inotify queues an event before the call that caused it returns: no wait is needed.
TEST(DoorFileWatch, SeesWhatMayChangeTheFileAndNothingElse) {
    struct Row {
        const char* name;
        std::function<void(const TempDirectory&)> act;
        bool seen;
    };
    // Removal is not among the events asked for, and closing a file opened for reading is not a
    // write close, so neither is queued. The name in other letters may be a second file on a
    // case-sensitive file system; it counts all the same, as names are compared in any case.
    const Row rows[] = {
        {"a save by rename",
         [](const TempDirectory& dir) {
             // The events for .new match no watched name; it is the rename onto lastuser.CFG that
             // is seen.
             dir.Write(".new", {2});
             fs::rename(dir.path() / ".new", dir.path() / "lastuser.CFG");
         },
         true},
        {"a write in place, in another letter case", [](const TempDirectory& dir) { dir.Write("LASTUSER.cfg", {3}); },
         true},
        {"another file", [](const TempDirectory& dir) { dir.Write("FLGPROT.CFG", {4}); }, false},
        {"the file removed", [](const TempDirectory& dir) { fs::remove(dir.path() / "lastuser.CFG"); }, false},
        {"another run's start-up reading it",
         [](const TempDirectory& dir) { ::close(::open(dir.File("lastuser.CFG").c_str(), O_RDONLY)); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryHost host;
        TempDirectory dir;
        dir.Write("lastuser.CFG", {1});
        ASSERT_TRUE(dir.OpenAsDoorDirectory());
        WatchDoorFile(FindDoorFile("lastuser.CFG"), NoLook);
        EXPECT_EQ(DoorFileWatchDescriptor(), -1) << "not before the host's first wait";
        ASSERT_TRUE(ArmDoorFileWatch());
        EXPECT_GE(DoorFileWatchDescriptor(), 0);
        EXPECT_FALSE(TakeDoorFileEvents()) << "nothing before the act";
        row.act(dir);
        EXPECT_EQ(TakeDoorFileEvents(), row.seen);
        EXPECT_FALSE(TakeDoorFileEvents()) << "the events were all taken";
    }
}

// The door's directory as a run opens it, the link in another letter case.
TEST(DoorFileWatch, AFileReachedThroughALinkIsWatchedInItsOwnDirectory) {
    MemoryHost host;
    TempDirectory dir;
    fs::create_directories(dir.path() / "door");
    fs::create_directories(dir.path() / "shared");
    dir.Write("shared/FLGPROT.CFG", {1});
    // The target is relative to door/, where the link lies, so it leads to shared/FLGPROT.CFG.
    fs::create_symlink("../shared/FLGPROT.CFG", dir.path() / "door" / "flgprot.CFG");
    const std::string door = dir.File("door") + "/";
    ASSERT_EQ(OpenDoorDirectoryAt(door, door), DosStatus::Ok);
    WatchDoorFile(FindDoorFile("FLGPROT.CFG"), NoLook);
    ASSERT_TRUE(ArmDoorFileWatch());
    // The directory is watched but this name is not, so the event is read and passed over.
    dir.Write("shared/other.CFG", {2});
    EXPECT_FALSE(TakeDoorFileEvents());
    // Nothing changes in door/ here; only the second watch, on the link's target directory, can
    // report it.
    dir.Write("shared/FLGPROT.CFG", {3});
    EXPECT_TRUE(TakeDoorFileEvents());
}

// The door's directory is watched by its path only while that leads to it.
TEST(DoorFileWatch, ADoorDirectoryMovedBeforeTheWatchIsStillTheOneWatched) {
    MemoryHost host;
    TempDirectory dir;
    fs::create_directories(dir.path() / "door");
    dir.Write("door/lastuser.CFG", {1});
    const std::string door = dir.File("door") + "/";
    ASSERT_EQ(OpenDoorDirectoryAt(door, door), DosStatus::Ok);
    WatchDoorFile(FindDoorFile("lastuser.CFG"), NoLook);
    // Moved after the run opened it and before arming: the held descriptor still leads to the
    // moved directory while the path leads to the new one, so the watch must be set through the
    // descriptor.
    fs::rename(dir.path() / "door", dir.path() / "moved");
    fs::create_directories(dir.path() / "door");
    ASSERT_TRUE(ArmDoorFileWatch());
    dir.Write("door/lastuser.CFG", {2});
    EXPECT_FALSE(TakeDoorFileEvents()) << "the directory now at the path is another";
    dir.Write("moved/lastuser.CFG", {3});
    EXPECT_TRUE(TakeDoorFileEvents());
}

TEST(DoorFileWatch, WithoutADirectoryToWatchNothingIsWatchedAndTheHandlerStays) {
    MemoryHost host;
    TempDirectory dir;
    // Static, so the handler can count without capturing anything; set to zero again in case the
    // test is repeated in one process.
    static int looks = 0;
    looks = 0;
    WatchDoorFile(FileName(dir.File("gone/lastuser.CFG")), [] {
        ++looks;
        return FileLook::Later;
    });
    EXPECT_FALSE(ArmDoorFileWatch());
    EXPECT_EQ(DoorFileWatchDescriptor(), -1);
    EXPECT_FALSE(TakeDoorFileEvents());
    EXPECT_EQ(LookAtDoorFile(), FileLook::Later);
    EXPECT_EQ(looks, 1);
    // Ending replaces the whole watch state, the handler included.
    EndDoorFileWatch();
    EXPECT_EQ(LookAtDoorFile(), FileLook::Done) << "no handler after the end";
}

}  // namespace
}  // namespace platform
