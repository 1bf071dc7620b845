// Opening the program's files: the one place where the rules for what may be
// opened live. No open ever waits; only regular files and character devices
// are files (a FIFO, socket, block device or directory cannot be opened); a
// regular file without any write permission bit is read-only, as the DOS
// read-only attribute was, even for root; and a symbolic link planted by
// another user in a sticky world-writable directory is not followed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

struct OpenedFile {
    int fd = -1;
    struct stat info {};
    bool created = false;  // the open made the file
};

// Opens `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR, maybe O_APPEND);
// with `mayCreate` a missing file is made. Returns 0 or the DOS status. A
// regular file comes back blocking, a character device non-blocking.
int OpenFile(const std::string& path, int flags, bool mayCreate, OpenedFile& opened);

// The kernel's protected_symlinks rule, applied whatever the system's setting:
// in a sticky world-writable directory a link is followed only when it belongs
// to the user or to the directory's owner.
bool LinkMayBeFollowed(const struct stat& link, const struct stat& directory, uid_t user);

// A file the program has just made, while running as root (sudo), in a
// directory of another account goes to that account and the directory's group,
// so the door, which runs as that account, can still read and write it.
// Otherwise a new file stays the user's, as usual. Best effort: never fails.
void GiveNewFileToDirectoryOwner(int fd, const std::string& path);

// The directory part of a path ("." without a slash) and the last component.
std::string DirectoryOf(std::string_view path);
std::string BaseNameOf(std::string_view path);

// The failure of opening an existing file: a missing file in a missing
// directory is "path not found" (3), as DOS told them apart.
int OpenStatus(const std::string& path, int error);

}  // namespace platform
