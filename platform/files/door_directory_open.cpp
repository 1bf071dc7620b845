#include "platform/files/door_directory_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files/account_text.h"
#include "platform/files/door_directory.h"
#include "platform/files/link_trust.h"
#include "platform/files/path_walk.h"

namespace platform {
namespace {

// A failed step on the way to the directory: its status, and the system's words for why.
FileResult Unusable(int error) { return {StatusFromErrno(error, FileStep::Open), std::strerror(error)}; }

// For reading (fsync, listing, flock); where the directory may not be read, O_PATH.
int OpenDirectory(int from, const char* name, int follow) {
    int fd = ::openat(from, name, O_RDONLY | O_DIRECTORY | follow | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::openat(from, name, O_PATH | O_DIRECTORY | follow | O_CLOEXEC);
    return fd;
}

// Closes a directory descriptor that was only looked up in: its close loses nothing.
void Drop(int fd) { ::close(fd); }

}  // namespace

FileResult OpenDoorDirectoryAt(const std::string& directory, const std::string& wholePath) {
    CloseDoorDirectory();
    int fd = -1;
    ReachedName reached;
    if (directory.empty()) {
        // The current directory was reached before the program started.
        fd = OpenDirectory(AT_FDCWD, ".", 0);
        if (fd < 0) return Unusable(errno);
    } else {
        if (int error = WalkPath(AT_FDCWD, directory, reached); error != 0) return Unusable(error);
        fd = OpenDirectory(reached.directory, reached.name.c_str(), O_NOFOLLOW);
        const int error = errno;
        Drop(reached.directory);
        if (fd < 0) return Unusable(error);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        Drop(fd);
        return Unusable(error);
    }
    // Judged by the directory opened: root's run acts as its owner, anyone else as themselves.
    if (std::optional<uid_t> planted = UnfollowedLink(reached.linkOwners, status.st_uid)) {
        Drop(fd);
        return {DosStatus::AccessDenied, "on the way, " + UnfollowedLinkCause(AccountText(*planted), AccountText(status.st_uid), "a directory")};
    }
    KeepDoorDirectory(fd, status, wholePath);
    return DosStatus::Ok;
}

}  // namespace platform
