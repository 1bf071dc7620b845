// The lock between this program's runs that makes a save one step: the file
// read again, this run's changes laid over it, the result saved. It is flock
// on the directory the file is saved in — not on the file, whose inode the
// save's rename replaces, and no lock file that the door's reading would have
// to wait for. The kernel drops it when the run ends in any way, kill -9 too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/files/file_open.h"

namespace platform {

// Another run held the lock for longer than SaveLockWait: nothing written.
// sysexits' EX_TEMPFAIL, "try again later".
inline constexpr int SaveLockExitCode = 75;
inline constexpr std::chrono::seconds SaveLockWait{5};
inline constexpr std::chrono::milliseconds SaveLockPoll{50};

enum class LockOutcome { Taken, Busy, Unsupported };

// Takes flock(LOCK_EX) on an open directory, trying again every SaveLockPoll
// until `wait` has passed. Unsupported leaves the errno in `error`.
LockOutcome LockDirectory(int directory, std::chrono::milliseconds wait, int& error);

// The directory a save of `path` writes in, opened for its lock: reached
// through the door directory's descriptor for a door file, and where the
// file's symbolic links lead, as the save replaces the file a link points to.
// `shown` is its path for messages.
OpenResult OpenSaveDirectory(const std::string& path, std::string& shown);

// Holds the lock on the directories of the files' saves, from construction to
// destruction; a directory this run holds already is not locked again. When a
// lock cannot be had in time the program stops with SaveLockExitCode. Where
// the filesystem has no flock the files are saved without it, and a note for
// the end says so.
class SaveLock {
public:
    explicit SaveLock(const std::vector<std::string>& paths);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    std::vector<int> taken;  // the directories this hold locked, to release
};

}  // namespace platform
