// The lock between this program's runs that makes a save one step: the file
// read again, this run's changes laid over it, the result saved. It is flock
// on a lock file, .lastuser-setup.lock, in the directory the file is saved in
// — not on the file, whose inode the save's rename replaces. The lock file is
// made mode 0660, so only the accounts that may write the door's files can
// open it; it stays, empty. A directory that takes no new file has the saved
// file itself locked (saved in place there). The kernel drops the lock when
// the run ends in any way, kill -9 too.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_open.h"

namespace platform {

// Another run held the lock for longer than SaveLockWait(): nothing written.
// sysexits' EX_TEMPFAIL, "try again later".
inline constexpr int SaveLockExitCode = 75;
// The lock cannot be had at all (a lock file of another account, one that is
// a link, a filesystem without locks): waiting will not help, nothing written.
// sysexits' EX_CANTCREAT.
inline constexpr int NoLockExitCode = 73;
// How long a script's save waits for another run's: 5 seconds. In a file of
// its own (save_lock_wait.cpp), so that the tests' build of the program links
// a shorter wait in its place; nothing a user sets changes it.
std::chrono::milliseconds SaveLockWait();
inline constexpr std::chrono::milliseconds SaveLockPoll{50};
inline constexpr std::string_view LockFileName = ".lastuser-setup.lock";
// Set to "1", a save goes on where the lock cannot be had, with a note for the end.
inline constexpr const char* NoLockVariable = "LASTUSER_NO_LOCK";

enum class LockOutcome { Taken, Busy, Failed };

// Takes flock(LOCK_EX) on an open file, trying again every SaveLockPoll until
// `wait` has passed (none: as long as it takes); `pause` waits between tries
// (a sleep when empty). Failed leaves the errno in `error`.
LockOutcome LockFile(int fd, std::optional<std::chrono::milliseconds> wait, int& error,
                     const std::function<void(std::chrono::milliseconds)>& pause = {});

// What a save of `fileName` in `directory` locks: the lock file, made mode
// 0660 when missing and taken only as a regular file of one link owned by the
// acting account or the directory's owner; where the directory takes no new
// file, the file itself. No descriptor and no cause: the file is not there
// either, or the directory was removed, and the save itself says so.
struct LockTarget {
    int fd = -1;
    std::string name;   // the file opened, in the directory
    std::string cause;  // why no lock can be had, when fd < 0
    struct stat info {};  // the opened file's fstat, when fd >= 0
};
LockTarget OpenLockOf(int directory, const std::string& fileName);

// The directory a save of `file` writes in and the file's name there: the
// door directory for a door file, and where the file's symbolic links lead
// (an O_PATH descriptor of `place`'s own), as the save replaces the file a
// link points to. `shown` is the directory's path for messages. False where
// the file's directory is not found.
bool FindSaveDirectory(const FileName& file, FileLocation& place, std::string& shown);

// How a save waits for another run's. A script gives up after SaveLockWait()
// with SaveLockExitCode; a screen waits as long as it takes, telling its user
// once (`held`) and watching its keys between tries (`pause`).
struct LockPatience {
    std::optional<std::chrono::milliseconds> limit = SaveLockWait();
    std::function<void()> held;
    std::function<void(std::chrono::milliseconds)> pause;
    bool stopWhenBusy = true;  // false: past the limit, hold nothing and go on (SaveLock::Held)
    bool stopWhenUnlockable = true;  // false: where no lock can be had, hold nothing and go on
};

// A try that never waits or stops at all: for a look at the file, and for
// the quit keys' take-back of a file the run made.
inline LockPatience LookOnce() { return {std::chrono::milliseconds::zero(), {}, {}, false, false}; }

// Holds the locks of the files' saves from construction to destruction, taken
// once by the caller that saves. A lock that cannot be had stops the program
// with NoLockExitCode, unless the patience says to go on (stopWhenUnlockable
// false: nothing is held) or NoLockVariable is "1" (the save goes on). Once
// the locks are held, each door file's entry is found again (FindAgain), so
// what the save reads and writes is the entry as it is under the lock.
class SaveLock {
public:
    explicit SaveLock(const std::vector<FileName*>& files, const LockPatience& patience = {});
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // False after a try that met another run's lock, or no lock to be had:
    // nothing is held, and Hindrance says why.
    bool Held() const { return held; }
    // "another run's save holds the lock", or "cannot lock DIR (CAUSE)".
    const std::string& Hindrance() const { return hindrance; }

private:
    std::vector<int> taken;  // the locked descriptors, to close
    bool held = true;
    std::string hindrance;
};

}  // namespace platform
