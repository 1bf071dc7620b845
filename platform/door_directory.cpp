/*
 * Opens one directory and keeps its descriptor, its status and two spellings of its path in
 * file-level variables. OpenDoorDirectory first closes what an earlier call left, then takes one
 * of two ways: an empty choice opens ".", anything else is walked, its last name opened and the
 * owners of the links on the way checked. The descriptor and both paths are stored only after
 * these steps succeed. DoorFileName then turns a name spelled with the directory into one relative
 * to the descriptor.
 */
#include "platform/door_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_services.h"
#include "platform/message_quote.h"
#include "platform/path_walk.h"

namespace platform {
namespace {

int doorDirectory = -1;
struct stat doorStatus {};
std::string doorPrefix;  // as FindDataDirectory spells it: what door file names begin with
std::string doorPath;    // whole, for reports

// For reading (fsync, listing, flock); where the directory may not be read, O_PATH.
int OpenReached(const ReachedName& reached) {
    // O_NOFOLLOW makes the open fail if the last name is a symbolic link by now, since links were
    // already followed by the walk.
    int fd = ::openat(reached.directory, reached.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(reached.directory, reached.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The error travels as a negative errno in the return value, because the caller closes another
    // descriptor before reporting and that may overwrite errno.
    return fd < 0 ? -errno : fd;
}

bool LinkOwnerTrusted(uid_t owner, uid_t directoryOwner) {
    return owner == 0 || owner == ::getuid() || owner == ::geteuid() || owner == directoryOwner;
}

std::string WholePath(const std::string& directory) {
    std::string path = directory;
    // From "/srv", "data" becomes "/srv/data/" and an empty directory becomes "/srv/". The empty
    // test must come first, as front() needs a character.
    if (path.empty() || path.front() != '/') {
        std::string current = GetCurrentDirectory().value_or(".");
        if (current.back() != '/') current += '/';
        path = current + path;
    }
    if (path.back() != '/') path += '/';
    return path;
}

DataDirectoryProblem Unusable(const std::string& shown, const std::string& why) {
    return DataDirectoryProblem{UnusableDirectoryExitCode, "cannot use directory " + Quoted(shown) + ": " + why};
}

}  // namespace

std::optional<DataDirectoryProblem> OpenDoorDirectory() {
    CloseDoorDirectory();
    DataDirectoryChoice choice = FindDataDirectory();
    std::string shown = DataDirectoryShown();
    int fd = -1;
    if (choice.directory.empty()) {
        // The current directory was reached before the program started.
        fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Unusable(shown, std::strerror(errno));
    } else {
        ReachedName reached;
        if (int error = WalkPath(AT_FDCWD, choice.directory, reached); error != 0)
            return Unusable(shown, std::strerror(error));
        fd = OpenReached(reached);
        ::close(reached.directory);
        if (fd < 0) return Unusable(shown, std::strerror(-fd));
        struct stat info {};
        ::fstat(fd, &info);
        // This check has to follow the open: the directory's owner, whose links are accepted too,
        // is known only from the opened descriptor.
        auto planted = std::find_if(reached.linkOwners.begin(), reached.linkOwners.end(),
                                    [&](uid_t owner) { return !LinkOwnerTrusted(owner, info.st_uid); });
        if (planted != reached.linkOwners.end()) {
            ::close(fd);
            return Unusable(shown, "a symbolic link on the way belongs to uid " + std::to_string(*planted) +
                                       ", neither root nor the directory's owner");
        }
    }
    if (::fstat(fd, &doorStatus) != 0) {
        int error = errno;
        ::close(fd);
        return Unusable(shown, std::strerror(error));
    }
    doorDirectory = fd;
    doorPrefix = choice.directory;
    doorPath = WholePath(choice.directory);
    return std::nullopt;
}

int DoorDirectoryDescriptor() { return doorDirectory; }

const struct stat& DoorDirectoryStatus() { return doorStatus; }

const std::string& DoorDirectoryPath() { return doorPath; }

bool DoorFileName(std::string_view name, std::string& inDirectory) {
    if (doorDirectory < 0 || !name.starts_with(doorPrefix)) return false;
    // With the prefix "data/", "data/users" gives "users", while "data/" and "data/old/users" are
    // refused. An empty prefix accepts names without "/" as they are.
    std::string_view rest = name.substr(doorPrefix.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
    inDirectory = std::string(rest);
    return true;
}

void CloseDoorDirectory() {
    if (doorDirectory >= 0) ::close(doorDirectory);
    // Back to -1, so a second call does not close a descriptor number that something else may have
    // received meanwhile.
    doorDirectory = -1;
    doorStatus = {};
    doorPrefix.clear();
    doorPath.clear();
}

}  // namespace platform
