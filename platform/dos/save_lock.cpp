#include "platform/dos/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "platform/dos/run_time.h"
#include "platform/files/file_open.h"
#include "platform/files/link_trust.h"
#include "platform/files/message_quote.h"
#include "platform/files/path_walk.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A directory this run holds the lock of, and how many holds share it.
struct HeldDirectory {
    dev_t device;
    ino_t inode;
    int fd;
    int holds;
};

std::vector<HeldDirectory> held;

std::vector<HeldDirectory>::iterator HeldEntry(int fd) {
    return std::find_if(held.begin(), held.end(), [fd](const HeldDirectory& entry) { return entry.fd == fd; });
}

void Release(int fd) {
    auto entry = HeldEntry(fd);
    if (entry == held.end()) return;
    if (--entry->holds > 0) return;
    ::close(entry->fd);
    held.erase(entry);
}

// Said once a run for each directory, however many saves go there.
void NoteUnlocked(const std::string& directory, int error) {
    static std::vector<std::string> noted;
    if (std::find(noted.begin(), noted.end(), directory) != noted.end()) return;
    noted.push_back(directory);
    NoteForTheEnd("cannot lock " + QuotedIfNeeded(directory) + " (" + std::strerror(error) +
                  "): saved without the lock between runs");
}

std::string WithoutTrailingSlash(std::string directory) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
}

}  // namespace

LockOutcome LockDirectory(int directory, std::chrono::milliseconds wait, int& error) {
    Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        if (::flock(directory, LOCK_EX | LOCK_NB) == 0) return LockOutcome::Taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            error = errno;
            return LockOutcome::Unsupported;
        }
        if (Clock::now() >= deadline) return LockOutcome::Busy;
        std::this_thread::sleep_for(SaveLockPoll);
    }
}

OpenResult OpenSaveDirectory(const std::string& path, std::string& shown) {
    FileLocation where;
    if (LocateFile(path, where) != DosStatus::Ok) {
        Release(where);
        return {-1, ENOENT};
    }
    shown = DirectoryOf(WholePathOf(path));
    int place = where.directory;
    ReachedName reached;
    struct stat entry {};
    bool link = ::fstatat(where.directory, where.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(entry.st_mode);
    if (link && WalkPath(where.directory, where.name, reached) == 0) {
        // A link the save would refuse leads nowhere it saves.
        struct stat target {};
        bool followed = ::fstatat(reached.directory, reached.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
                        !UnfollowedLink(reached.linkOwners, target.st_uid);
        if (followed) {
            place = reached.directory;
            std::array<char, PATH_MAX + 1> target{};
            std::string self = "/proc/self/fd/" + std::to_string(place);
            ssize_t length = ::readlink(self.c_str(), target.data(), PATH_MAX);
            if (length > 0) shown.assign(target.data(), static_cast<std::size_t>(length));
        }
    }
    OpenResult opened{::openat(place, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), 0};
    if (opened.fd < 0) opened.error = errno;
    if (reached.directory >= 0) ::close(reached.directory);
    Release(where);
    return opened;
}

SaveLock::SaveLock(const std::vector<std::string>& paths) {
    struct Wanted {
        std::string directory;
        int fd;
        struct stat info;
    };
    std::vector<Wanted> wanted;
    for (const std::string& path : paths) {
        std::string directory;
        OpenResult opened = OpenSaveDirectory(path, directory);
        const int fd = opened.fd;
        directory = WithoutTrailingSlash(directory);
        if (fd < 0) {
            // A missing directory: the save itself reports it.
            if (opened.error != ENOENT && opened.error != ENOTDIR) NoteUnlocked(directory, opened.error);
            continue;
        }
        struct stat info {};
        ::fstat(fd, &info);
        auto same = [&info](auto& other) {
            return other.device == info.st_dev && other.inode == info.st_ino;
        };
        if (auto entry = std::find_if(held.begin(), held.end(), same); entry != held.end()) {
            ++entry->holds;
            taken.push_back(entry->fd);
            ::close(fd);
        } else if (std::any_of(wanted.begin(), wanted.end(), [&info](const Wanted& other) {
                       return other.info.st_dev == info.st_dev && other.info.st_ino == info.st_ino;
                   })) {
            ::close(fd);
        } else {
            wanted.push_back({directory, fd, info});
        }
    }
    // Always in the same order, so two runs that want the same two never hold one each.
    std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) {
        return a.info.st_dev != b.info.st_dev ? a.info.st_dev < b.info.st_dev : a.info.st_ino < b.info.st_ino;
    });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        Wanted& want = wanted[i];
        int error = 0;
        LockOutcome outcome = LockDirectory(want.fd, SaveLockWait, error);
        if (outcome == LockOutcome::Taken) {
            held.push_back({want.info.st_dev, want.info.st_ino, want.fd, 1});
            taken.push_back(want.fd);
            continue;
        }
        if (outcome == LockOutcome::Unsupported) {
            NoteUnlocked(want.directory, error);
            ::close(want.fd);
            continue;
        }
        for (std::size_t rest = i; rest < wanted.size(); ++rest) ::close(wanted[rest].fd);
        for (int fd : taken) Release(fd);
        taken.clear();
        StopWithReport(SaveLockExitCode, "lastuser-setup: " + QuotedIfNeeded(want.directory) +
                                             " is locked by another run; gave up after " +
                                             std::to_string(SaveLockWait.count()) + " seconds, nothing written");
    }
}

SaveLock::~SaveLock() {
    for (int fd : taken) Release(fd);
}

}  // namespace platform
