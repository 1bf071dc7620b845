/*
 * Makes the saves of several runs wait for one another with an exclusive flock per save directory.
 * SaveLock's constructor first opens one target for each file, through FindSaveDirectory and
 * OpenLockOf, then sorts the targets and takes them in turn with LockFile: one try without
 * waiting, then the caller's patience. Descriptors move from the wanted list to `taken`, and
 * closing them is what drops the locks. The files are looked up again only after the last lock has
 * been dealt with.
 */
#include "platform/dos/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/dos/run_time.h"
#include "platform/dos/dos_state.h"
#include "platform/files/account_text.h"
#include "platform/files/door_directory.h"
#include "platform/files/file_open.h"
#include "platform/files/link_trust.h"
#include "platform/files/message_quote.h"
#include "platform/files/path_walk.h"
#include "platform/files/same_file.h"

namespace platform {
namespace {

// Nothing is ever written through the descriptors here (lock files, the saved
// file opened to lock it, directories): a close only drops a lock or a
// reference, and its result is not looked at.

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// O_NONBLOCK keeps the open from hanging on a FIFO under the name, O_NOFOLLOW makes it fail on a
// symbolic link, and O_CLOEXEC keeps the descriptor, and the lock with it, out of a program
// started by exec.
constexpr int OpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t LockFileMode = 0660;

bool NoLockAllowed() {
    const char* value = std::getenv(NoLockVariable);
    return value != nullptr && std::string_view(value) == "1";
}

void NoteUnlocked(const std::string& directory, const std::string& cause) {
    // The list outlives one SaveLock, so a run that saves in the same directory several times
    // gives one note.
    if (std::find(Dos.unlockedNoted.begin(), Dos.unlockedNoted.end(), directory) != Dos.unlockedNoted.end()) return;
    Dos.unlockedNoted.push_back(directory);
    NoteForTheEnd("cannot lock " + QuotedIfNeeded(directory) + " (" + cause + "): saved without the lock between runs (" +
                  NoLockVariable + "=1)");
}

// "/srv/door/" gives "/srv/door", while "/" keeps its only slash.
std::string WithoutTrailingSlash(std::string directory) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
}

// Why a lock file cannot be trusted to stand for the directory's writers, or nothing.
std::string UnfitLockFile(const struct stat& file, const struct stat& directory) {
    const std::string name(LockFileName);
    if (S_ISLNK(file.st_mode)) return name + " is a symbolic link";
    if (!S_ISREG(file.st_mode)) return name + " is not a regular file";
    // A count of 0 is refused too: fstat shows it for a file unlinked after it was opened, which
    // no later run could find by name.
    if (file.st_nlink != 1) return name + " has " + std::to_string(file.st_nlink) + " hard links";
    // Taking the directory owner's file as well lets root, saving in a user's directory, share the
    // lock file that user's own runs made.
    if (file.st_uid != directory.st_uid && file.st_uid != ::geteuid())
        return name + " belongs to " + AccountText(file.st_uid) + ", neither to " + AccountText(::geteuid()) +
               " nor to the directory's owner";
    return {};
}

// Checks the entry, opens it, then checks what was opened, since the name can change hands between
// the two calls. It returns the descriptor with `opened` filled, or -1 with `cause` set.
int OpenExistingLockFile(int directory, const struct stat& place, std::string& cause, struct stat& opened) {
    const std::string name(LockFileName);
    struct stat found {};
    if (::fstatat(directory, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        cause = name + ": " + std::strerror(errno);
        return -1;
    }
    if (cause = UnfitLockFile(found, place); !cause.empty()) return -1;
    int fd = ::openat(directory, name.c_str(), O_RDWR | OpenFlags);
    if (fd < 0) {
        cause = name + ": " + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, found)) {
        cause = name + " was replaced while it was opened";
    } else if (cause = UnfitLockFile(opened, place); cause.empty()) {
        return fd;
    }
    ::close(fd);
    return -1;
}

// The saved file stands for the lock where no lock file can be made; a file
// not there, or not a regular file, the save itself refuses.
int OpenSavedFile(int directory, const std::string& fileName, struct stat& opened) {
    struct stat found {};
    if (::fstatat(directory, fileName.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(found.st_mode)) return -1;
    int fd = ::openat(directory, fileName.c_str(), O_RDONLY | OpenFlags);
    // flock asks for no particular access mode, so a file this account may write but not read can
    // still be locked.
    if (fd < 0) fd = ::openat(directory, fileName.c_str(), O_WRONLY | OpenFlags);
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !SameFile(opened, found))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

}  // namespace

LockOutcome LockFile(int fd, std::optional<milliseconds> wait, int& error,
                     const std::function<void(milliseconds)>& pause) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        // LOCK_NB puts the waiting in this loop instead of the kernel, so that a limit can end it
        // and `pause` can run between tries.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockOutcome::Taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            error = errno;
            return LockOutcome::Failed;
        }
        // The limit is looked at after a failed try, so a wait of 0 still tries once. With 120 ms
        // and a poll of 50 the tries fall near 0, 50, 100 and 150 ms, and the last gives Busy.
        if (wait && Clock::now() - start >= *wait) return LockOutcome::Busy;
        if (pause)
            pause(SaveLockPoll);
        else
            std::this_thread::sleep_for(SaveLockPoll);
    }
}

LockTarget OpenLockOf(int directory, const std::string& fileName) {
    LockTarget target{-1, std::string(LockFileName), {}, {}};
    struct stat place {};
    if (::fstat(directory, &place) != 0) {
        target.cause = std::strerror(errno);
        return target;
    }
    // O_EXCL separates making the file from finding it: only the run that made it sets its mode,
    // and an entry already there goes through OpenExistingLockFile's checks.
    target.fd = ::openat(directory, target.name.c_str(), O_RDWR | O_CREAT | O_EXCL | OpenFlags, LockFileMode);
    if (target.fd >= 0) {
        // 0660 whatever the umask; a file that keeps a narrower mode still locks, for fewer writers.
        ::fchmod(target.fd, LockFileMode);
        if (::fstat(target.fd, &target.info) != 0) {
            target.cause = target.name + ": " + std::strerror(errno);
            ::close(target.fd);
            target.fd = -1;
        }
        return target;
    }
    // Kept at once, as the calls below may change errno.
    const int error = errno;
    if (error == EEXIST) {
        target.fd = OpenExistingLockFile(directory, place, target.cause, target.info);
    } else if (error == ENOENT) {
        target.name.clear();  // the directory was removed: the save says so
    } else if (error == EACCES || error == EPERM || error == EROFS) {
        target.name = fileName;
        target.fd = OpenSavedFile(directory, fileName, target.info);
    } else {
        target.cause = target.name + ": " + std::strerror(error);
    }
    return target;
}

bool FindSaveDirectory(const FileName& file, FileLocation& place, std::string& shown) {
    if (LocateFile(file, place) != DosStatus::Ok) {
        Release(place);
        return false;
    }
    // The path as named, for messages; it stands unless a link is followed below.
    shown = DirectoryOf(WholePathOf(file));
    ReachedName reached;
    struct stat entry {};
    bool link = ::fstatat(place.directory, place.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(entry.st_mode);
    if (link && WalkPath(place.directory, place.name, reached) == 0) {
        // A link the save would refuse leads nowhere it saves.
        struct stat target {};
        // A link whose target does not exist counts as not followed, and `place` stays the
        // directory that holds the link.
        bool followed = ::fstatat(reached.directory, reached.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
                        !UnfollowedLink(reached.linkOwners, target.st_uid);
        if (followed) {
            std::array<char, PATH_MAX + 1> target{};
            // The kernel's link for an open descriptor gives the path with its symbolic links
            // resolved. readlink adds no terminating zero, so the length it returns bounds the
            // text.
            std::string self = "/proc/self/fd/" + std::to_string(reached.directory);
            ssize_t length = ::readlink(self.c_str(), target.data(), PATH_MAX);
            if (length > 0) shown.assign(target.data(), static_cast<std::size_t>(length));
            Release(place);
            // The exchange hands the descriptor to `place`, and the -1 left behind keeps the close
            // below from closing it a second time.
            place = {std::exchange(reached.directory, -1), reached.name, true};
        }
    }
    if (reached.directory >= 0) ::close(reached.directory);
    return true;
}

SaveLock::SaveLock(const std::vector<FileName*>& files, const LockPatience& patience) {
    struct Wanted {
        std::string directory;  // for messages
        std::string file;       // the lock file, or the saved file standing for it
        int fd;
        struct stat info;
    };
    std::vector<Wanted> wanted;
    // Needed before each stop as well: when a constructor is left by an exception, as under a host
    // whose End throws, the destructor does not run.
    auto closeAll = [&] {
        for (Wanted& want : wanted) ::close(want.fd);
        wanted.clear();
        for (int fd : taken) ::close(fd);
        taken.clear();
    };
    // Comes back in two cases. With `held` false everything is closed and the constructor must
    // return; with `held` still true the variable allows the save, and the loop goes on to the
    // next lock.
    auto cannotLock = [&](const std::string& directory, const std::string& cause) {
        if (!patience.stopWhenUnlockable) {
            closeAll();
            held = false;
            hindrance = "cannot lock " + QuotedIfNeeded(directory) + " (" + cause + ")";
            return;
        }
        if (NoLockAllowed()) return NoteUnlocked(directory, cause);
        closeAll();
        StopWithReport(NoLockExitCode, "lastuser-setup: cannot lock " + QuotedIfNeeded(directory) + ": " + cause +
                                           "; nothing written (" + NoLockVariable + "=1 saves without the lock)");
    };
    for (const FileName* file : files) {
        std::string directory;
        FileLocation place;
        if (!FindSaveDirectory(*file, place, directory)) continue;  // a missing directory: the save itself reports it
        directory = WithoutTrailingSlash(directory);
        LockTarget target = OpenLockOf(place.directory, place.name);
        Release(place);
        if (target.fd < 0) {
            if (!target.cause.empty()) cannotLock(directory, target.cause);
            if (!held) return;
            continue;
        }
        const struct stat& info = target.info;
        // Two files of one directory open the same lock file twice, and flock sets two opens
        // against each other even within a process. Keeping both would make this run wait for
        // itself.
        if (std::any_of(wanted.begin(), wanted.end(), [&info](const Wanted& other) { return SameFile(other.info, info); }))
            ::close(target.fd);
        else
            wanted.push_back({directory, target.name, target.fd, info});
    }
    // Always in the same order, so two runs that want the same two never hold one each.
    std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) {
        // Inode numbers are unique only within a device, so the device is compared first.
        return a.info.st_dev != b.info.st_dev ? a.info.st_dev < b.info.st_dev : a.info.st_ino < b.info.st_ino;
    });
    bool told = false;
    while (!wanted.empty()) {
        Wanted want = wanted.front();
        // Taken off the list before the try, so closeAll no longer covers this descriptor: from
        // here it goes to `taken` or is closed by hand.
        wanted.erase(wanted.begin());
        int error = 0;
        LockOutcome outcome = LockFile(want.fd, milliseconds::zero(), error);
        if (outcome == LockOutcome::Busy) {
            // `told` spans all the locks, so a user who waits for two of them hears of it once.
            if (!told && patience.held) patience.held();
            told = true;
            // The limit starts afresh for each lock: 4 seconds spent on one and 4 on the next both
            // fit a limit of 5.
            outcome = LockFile(want.fd, patience.limit, error, patience.pause);
        }
        if (outcome == LockOutcome::Taken) {
            taken.push_back(want.fd);
            continue;
        }
        ::close(want.fd);
        if (outcome == LockOutcome::Failed) {
            cannotLock(want.directory, want.file + ": " + std::strerror(error));
            if (!held) return;
            continue;
        }
        // Drops the locks already taken too, so other runs are not kept waiting by one that gave
        // up.
        closeAll();
        if (!patience.stopWhenBusy) {
            held = false;
            hindrance = "another run's save holds the lock";
            return;
        }
        // Whole seconds, cut down: 1500 ms reads "1 second". Without a limit LockFile does not
        // return Busy after its wait, so value_or's default is not what a waiting screen would
        // see.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(patience.limit.value_or(SaveLockWait()));
        StopWithReport(SaveLockExitCode, "lastuser-setup: " + QuotedIfNeeded(want.directory) +
                                             " is locked by another run; gave up after " +
                                             std::to_string(seconds.count()) +
                                             (seconds.count() == 1 ? " second" : " seconds") + ", nothing written");
    }
    FindAgain(files);
}

SaveLock::~SaveLock() {
    // The lock files themselves stay. Were one removed here, a run already waiting on it could
    // lock the removed file while a third made and locked a new one.
    for (int fd : taken) ::close(fd);
}

}  // namespace platform
