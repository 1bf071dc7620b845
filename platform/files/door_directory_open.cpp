#include "platform/files/door_directory_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/door_directory.h"
#include "platform/files/link_trust.h"
#include "platform/files/path_walk.h"

namespace platform {
namespace {

// For reading (fsync, listing, flock); where the directory may not be read, O_PATH.
int OpenReached(const ReachedName& reached) {
    int fd = ::openat(reached.directory, reached.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(reached.directory, reached.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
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
        // Judged by the directory opened: root's run acts as its owner, anyone else as themselves.
        struct stat info {};
        ::fstat(fd, &info);
        if (std::optional<uid_t> planted = UnfollowedLink(reached.linkOwners, info.st_uid)) {
            ::close(fd);
            return "on the way, " + UnfollowedLinkCause(*planted, info.st_uid, "a directory");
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
