/*
 * Reaches a directory, opens it, judges the owners of the links passed on the way and hands the
 * descriptor to KeepDoorDirectory, which owns it from then on. The directory kept before is closed
 * first, so a failure returns its text with none kept.
 */
#include "platform/files/door_directory_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/door_directory.h"
#include "platform/files/path_walk.h"

namespace platform {
namespace {

// For reading (fsync, listing, flock); where the directory may not be read, O_PATH.
int OpenReached(const ReachedName& reached) {
    // O_NOFOLLOW makes the open fail if the name became a link after the walk, since that link's
    // owner would not be among those checked.
    int fd = ::openat(reached.directory, reached.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(reached.directory, reached.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The error travels in the return value because the caller closes the parent directory before
    // looking at it, and that close may change errno.
    return fd < 0 ? -errno : fd;
}

bool LinkOwnerTrusted(uid_t owner, uid_t directoryOwner) {
    return owner == 0 || owner == ::getuid() || owner == ::geteuid() || owner == directoryOwner;
}

}  // namespace

std::optional<std::string> OpenDoorDirectoryAt(const std::string& directory, const std::string& wholePath) {
    CloseDoorDirectory();
    int fd = -1;
    if (directory.empty()) {
        // The current directory was reached before the program started.
        fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
    } else {
        ReachedName reached;
        if (int error = WalkPath(AT_FDCWD, directory, reached); error != 0) return std::strerror(error);
        fd = OpenReached(reached);
        ::close(reached.directory);
        if (fd < 0) return std::strerror(-fd);
        struct stat info {};
        ::fstat(fd, &info);
        // The links can be judged only after the open, because the owner of the directory reached
        // is one of the accepted owners.
        auto planted = std::find_if(reached.linkOwners.begin(), reached.linkOwners.end(),
                                    [&](uid_t owner) { return !LinkOwnerTrusted(owner, info.st_uid); });
        if (planted != reached.linkOwners.end()) {
            ::close(fd);
            return "a symbolic link on the way belongs to uid " + std::to_string(*planted) +
                   ", neither root nor the directory's owner";
        }
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return std::strerror(error);
    }
    KeepDoorDirectory(fd, status, directory, wholePath);
    return std::nullopt;
}

}  // namespace platform
