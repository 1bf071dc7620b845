#include "platform/files/file_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/files/account_text.h"
#include "platform/files/door_directory.h"
#include "platform/files/door_file_name.h"
#include "platform/files/file_status.h"
#include "platform/files/path_walk.h"

namespace platform {
namespace {

constexpr int CommonFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
constexpr mode_t NewFileMode = 0666;  // less the umask, as the kernel applies it
constexpr int OpenTries = 8;          // a link that keeps changing between two looks is refused

OpenResult OpenAt(int directory, const std::string& name, int flags) {
    for (;;) {
        int fd = ::openat(directory, name.c_str(), flags, NewFileMode);
        if (fd >= 0) return {fd, 0};
        if (errno != EINTR) return {-1, errno};
    }
}

bool Writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

DosStatus Refused(std::string cause) {
    NoteCause(std::move(cause));
    return DosStatus::AccessDenied;
}

bool WithoutWriteBits(const FileLocation& place) {
    struct stat info {};
    return ::fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// The status of a failed open of `place`, with its cause where it is plain.
DosStatus OpenFailure(int error, int flags, FileStep step, const FileLocation& place) {
    DosStatus status = StatusFromErrno(error, step);
    if (status != DosStatus::AccessDenied) return status;
    switch (error) {
    case EACCES:
    case EPERM:
        if (step == FileStep::Create) return Refused("in a directory " + ActingAccountText() + " cannot write");
        if (Writes(flags) && WithoutWriteBits(place)) return Refused("read-only");
        return Refused((Writes(flags) ? "not writable by " : "not readable by ") + ActingAccountText());
    case EROFS: return Refused("read-only");
    case EISDIR:
    case ENXIO:
    case ENODEV: return Refused("not a regular file");
    default: return status;
    }
}

// The setuid bit, and the setgid bit where it makes a program setgid, as the kernel clears them on a write.
constexpr mode_t PrivilegeBits(mode_t mode) {
    mode_t bits = mode & S_ISUID;
    if ((mode & (S_ISGID | S_IXGRP)) == (S_ISGID | S_IXGRP)) bits |= S_ISGID;
    return bits;
}

// Ok when the opened file may be used as asked, else the status.
DosStatus Refusal(int fd, struct stat& info, int flags, bool created) {
    // A character device (/dev/null, /dev/full) is used as it is, never waited on.
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) return Refused("not a regular file");
    if (!S_ISREG(info.st_mode)) return DosStatus::Ok;
    if (Writes(flags) && !created && (info.st_mode & 0222) == 0) return Refused("read-only");
    if (info.st_nlink > 1 && info.st_uid != ::geteuid())
        return Refused("more than one hard link, and the file is " + AccountText(info.st_uid) + "'s");
    if (Writes(flags) && PrivilegeBits(info.st_mode) != 0) {
        if (::fchmod(fd, info.st_mode & 07777 & ~PrivilegeBits(info.st_mode)) != 0)
            return Refused("setuid or setgid, and " + ActingAccountText() + " cannot clear the bit");
        info.st_mode &= ~PrivilegeBits(info.st_mode);
    }
    return DosStatus::Ok;
}

int Duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Follows the link at `where.name`; the place the file lies in, or the status.
DosStatus Follow(const FileLocation& where, int flags, FileLocation& place) {
    ReachedName reached;
    if (int error = WalkPath(where.directory, where.name, reached); error != 0) {
        // A missing directory on the way is "path not found".
        if (error == EACCES) return Refused("through a directory " + ActingAccountText() + " cannot enter");
        return StatusFromErrno(error, FileStep::Create);
    }
    place.directory = reached.directory;
    place.name = reached.name;
    place.directoryOwner = where.directoryOwner;
    for (uid_t owner : reached.linkOwners)
        if (!LinkMayBeFollowed(owner, where.directoryOwner, ::geteuid()))
            return Refused("a symbolic link of " + AccountText(owner) + ", not followed");
    struct stat target {};
    if (Writes(flags) && ::fstatat(place.directory, place.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT)
        return Refused("a symbolic link to a missing file");
    return DosStatus::Ok;
}

}  // namespace

bool LinkMayBeFollowed(uid_t linkOwner, uid_t directoryOwner, uid_t user) {
    return linkOwner == 0 || linkOwner == user || linkOwner == directoryOwner;
}

std::string WholePathOf(const std::string& path) {
    std::string name;
    if (DoorFileName(path, name)) {
        // The entry found in another letter case, where one is.
        NameMatch match = FindEntry(DoorDirectoryDescriptor(), name);
        return DoorDirectoryPath() + (match.name.empty() ? name : match.name);
    }
    if (path.empty() || path.front() == '/') return path;
    std::string current = CurrentDirectory().value_or(".");
    if (current.back() != '/') current += '/';
    return current + path;
}

DosStatus LocateFile(const std::string& path, FileLocation& where) {
    NoteCause({});
    Release(where);
    if (WholePathOf(path).size() >= PATH_MAX) return StatusFromErrno(ENAMETOOLONG, FileStep::Open);
    if (std::string name; DoorFileName(path, name)) {
        if (DosStatus status = FindDoorEntry(name, where.name); status != DosStatus::Ok) return status;
        where.directory = Duplicate(DoorDirectoryDescriptor());
        if (where.directory < 0) return StatusFromErrno(errno, FileStep::Open);
        where.directoryOwner = DoorDirectoryStatus().st_uid;
        return DosStatus::Ok;
    }
    std::string directory = DirectoryOf(path);
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StatusFromErrno(errno, FileStep::Create);
    struct stat info {};
    ::fstat(fd, &info);
    where.directory = fd;
    where.name = BaseNameOf(path);
    if (where.name.empty()) where.name = ".";
    where.directoryOwner = info.st_uid;
    return DosStatus::Ok;
}

void Release(FileLocation& where) {
    if (where.directory >= 0) ::close(where.directory);
    where = FileLocation{};
}

namespace {

// The opened file checked and made ready; Ok or the status (the file closed).
DosStatus Admit(int fd, int flags, OpenedFile& opened) {
    opened.fd = fd;
    if (::fstat(fd, &opened.info) != 0) {
        int error = errno;
        CloseOpened(opened);
        return StatusFromErrno(error, FileStep::Open);
    }
    if (DosStatus status = Refusal(fd, opened.info, flags, opened.created); status != DosStatus::Ok) {
        CloseOpened(opened);
        return status;
    }
    if (S_ISREG(opened.info.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return DosStatus::Ok;
}

}  // namespace

DosStatus OpenFileAt(const FileLocation& where, int flags, OpenWay way, OpenedFile& opened) {
    CloseOpened(opened);
    NoteCause({});
    opened.place.directory = Duplicate(where.directory);
    opened.place.name = where.name;
    opened.place.directoryOwner = where.directoryOwner;
    if (way == OpenWay::New) {
        // New means new: only a file this open made is taken as made.
        OpenResult made = OpenAt(where.directory, where.name, flags | CommonFlags | O_CREAT | O_EXCL);
        if (made.fd < 0) {
            DosStatus status = made.error == EEXIST ? Refused("already there, made meanwhile")
                                                    : OpenFailure(made.error, flags, FileStep::Create, where);
            CloseOpened(opened);
            return status;
        }
        opened.created = true;
        return Admit(made.fd, flags, opened);
    }
    OpenResult open = OpenAt(where.directory, where.name, flags | CommonFlags);
    for (int attempt = 0; open.error == ELOOP && attempt < OpenTries; ++attempt) {
        // A symbolic link: followed here, each link on the way asked who owns it.
        Release(opened.place);
        if (DosStatus status = Follow(where, flags, opened.place); status != DosStatus::Ok) {
            CloseOpened(opened);
            return status;
        }
        opened.throughLink = true;
        // A target that became a link meanwhile is looked at again.
        open = OpenAt(opened.place.directory, opened.place.name, flags | CommonFlags);
    }
    if (open.error == ELOOP) {
        CloseOpened(opened);
        return Refused("its links kept changing while it was opened");
    }
    if (open.error == ENOENT && opened.throughLink && Writes(flags)) {
        CloseOpened(opened);
        return Refused("a symbolic link to a missing file");
    }
    if (open.fd < 0) {
        DosStatus status = open.error == ENOENT ? DosStatus::FileNotFound
                                                : OpenFailure(open.error, flags, FileStep::Open, opened.place);
        CloseOpened(opened);
        return status;
    }
    return Admit(open.fd, flags, opened);
}

DosStatus OpenFile(const std::string& path, int flags, OpenWay way, OpenedFile& opened) {
    CloseOpened(opened);
    FileLocation where;
    DosStatus status = LocateFile(path, where);
    if (status == DosStatus::Ok) status = OpenFileAt(where, flags, way, opened);
    Release(where);
    return status;
}

void CloseOpened(OpenedFile& opened) {
    if (opened.fd >= 0) ::close(opened.fd);
    Release(opened.place);
    opened = OpenedFile{};
}

std::string DirectoryOf(std::string_view path) {
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string BaseNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace platform
