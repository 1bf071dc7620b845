#include "platform/files/file_open.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/account_text.h"
#include "platform/files/door_directory.h"
#include "platform/files/door_file_name.h"
#include "platform/files/file_status.h"
#include "platform/files/link_trust.h"
#include "platform/files/message_quote.h"
#include "platform/files/path_walk.h"
#include "platform/files/same_file.h"

namespace platform {
namespace {

// O_NONBLOCK keeps a FIFO from holding up the open, and O_NOCTTY keeps a terminal from becoming
// the controlling one. O_NOFOLLOW makes a link in the last component fail with ELOOP, which
// OpenFileAt takes as its cue to call Follow.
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

// O_RDONLY is zero and cannot be tested as a bit, so the access mode is masked out and compared;
// O_RDWR counts as writing.
bool Writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

FileResult Denied(std::string cause) { return {DosStatus::AccessDenied, std::move(cause)}; }

// Only words the cause after an open has already failed: a file nobody may write is "read-only",
// another is "not writable by" the account.
bool WithoutWriteBits(const FileLocation& place) {
    struct stat info {};
    return ::fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// The status of a failed open of `place`, with its cause where it is plain.
FileResult OpenFailure(int error, int flags, FileStep step, const FileLocation& place) {
    DosStatus status = StatusFromErrno(error, step);
    if (status != DosStatus::AccessDenied) return status;
    switch (error) {
    case EACCES:
    case EPERM:
        if (step == FileStep::Create) return Denied("in a directory not writable by " + ActingAccountText());
        if (Writes(flags) && WithoutWriteBits(place)) return Denied("read-only");
        return Denied((Writes(flags) ? "not writable by " : "not readable by ") + ActingAccountText());
    case EROFS: return Denied("read-only");
    case EISDIR:
    case ENXIO:
    case ENODEV: return Denied("not a regular file");
    default: return status;
    }
}

// The setuid bit, and the setgid bit where it makes a program setgid, as the kernel clears them on a write.
constexpr mode_t PrivilegeBits(mode_t mode) {
    // Setgid without group execute does not make a program setgid, so it stays: 06755 gives 06000,
    // while 02644 gives 0.
    mode_t bits = mode & S_ISUID;
    if ((mode & (S_ISGID | S_IXGRP)) == (S_ISGID | S_IXGRP)) bits |= S_ISGID;
    return bits;
}

// Whether the directory carries an access ACL; nothing when that cannot be told.
std::optional<bool> HasAccessAcl(int directory) {
    constexpr const char* Acl = "system.posix_acl_access";
    ssize_t size = ::fgetxattr(directory, Acl, nullptr, 0);
    // An O_PATH descriptor takes no xattr call; its /proc name does.
    if (size < 0 && errno == EBADF)
        size = ::getxattr(("/proc/self/fd/" + std::to_string(directory)).c_str(), Acl, nullptr, 0);
    if (size >= 0) return true;
    if (errno == ENODATA || errno == ENOTSUP) return false;
    return std::nullopt;
}

// Why a file with more than one hard link may not be written in `directory`,
// empty when it may: only where no account but the acting one (or root) can
// have made the other link.
std::string HardLinkHazard(int directory) {
    struct stat info {};
    if (::fstat(directory, &info) != 0) return "its directory cannot be looked at";
    if (info.st_uid != ::geteuid())
        return "its directory belongs to " + AccountText(info.st_uid) + ", not to " + AccountText(::geteuid());
    if ((info.st_mode & S_IWGRP) != 0) return "its directory is writable by its group";
    if ((info.st_mode & S_IWOTH) != 0) return "its directory is writable by every account";
    std::optional<bool> acl = HasAccessAcl(directory);
    if (!acl) return "its directory's ACL cannot be read";
    if (*acl) return "its directory has an access ACL";
    return {};
}

// Ok when the opened file, lying in `directory`, may be used as asked, else the status.
FileResult Refusal(int fd, struct stat& info, int flags, bool created, int directory) {
    if (!S_ISREG(info.st_mode)) return Denied("not a regular file");
    if (Writes(flags) && !created && (info.st_mode & 0222) == 0) return Denied("read-only");
    if (info.st_nlink > 1) {
        if (info.st_uid != ::geteuid())
            return Denied("more than one hard link, and the file is " + AccountText(info.st_uid) + "'s");
        if (std::string hazard = Writes(flags) ? HardLinkHazard(directory) : std::string(); !hazard.empty())
            return Denied("more than one hard link, and " + hazard);
    }
    if (Writes(flags) && PrivilegeBits(info.st_mode) != 0) {
        if (::fchmod(fd, info.st_mode & 07777 & ~PrivilegeBits(info.st_mode)) != 0)
            return Denied("setuid or setgid, and " + ActingAccountText() + " cannot clear the bit");
        info.st_mode &= ~PrivilegeBits(info.st_mode);
    }
    return DosStatus::Ok;
}

// "'a' and as 'b'", "'a', as 'b' and as 'c'".
std::string SpellingList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and as " : ", as ") + QuotedIfNeeded(names[i]);
    return list;
}

// Gives each FileLocation a descriptor of its own, so releasing one leaves the other usable.
int Duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Walks the link at `where.name`: the place the file lies in and the owners
// of the links on the way, or the status.
FileResult Follow(const FileLocation& where, FileLocation& place, std::vector<uid_t>& linkOwners) {
    ReachedName reached;
    if (int error = WalkPath(where.directory, where.name, reached); error != 0) {
        // A missing directory on the way is "path not found".
        if (error == EACCES) return Denied("through a directory closed to " + ActingAccountText());
        return StatusFromErrno(error, FileStep::Create);
    }
    place.directory = reached.directory;
    place.name = reached.name;
    linkOwners = std::move(reached.linkOwners);
    return DosStatus::Ok;
}

// A path that names no door file, the current directory before a relative one.
std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    return PathFrom(CurrentDirectory().value_or("."), path);
}

// The door file's entry as it was found, else as it is found now.
NameMatch EntryOf(const FileName& file) {
    return file.Found() ? *file.Found() : FindDoorEntry(file.Directory(), file.Text());
}

}  // namespace

std::string WholePathOf(const FileName& file) {
    if (!file.IsDoorFile()) return AbsolutePath(file.Text());
    // The entry found in another letter case, where one is.
    NameMatch match = EntryOf(file);
    return DoorDirectoryPath() + (match.name.empty() ? file.Text() : match.name);
}

FileResult LocateFile(const FileName& file, FileLocation& where) {
    Release(where);
    if (file.IsDoorFile()) {
        const std::string& name = file.Text();
        // Its entry in any letter case is as long as the name: no listing to know the length.
        if (DoorDirectoryPath().size() + name.size() >= PATH_MAX) return StatusFromErrno(ENAMETOOLONG, FileStep::Open);
        NameMatch match = EntryOf(file);
        if (match.name.empty())
            return Denied("here as " + SpellingList(match.others) + ": name the one to use " + QuotedIfNeeded(name));
        where = {file.Directory(), std::move(match.name), false};
        return DosStatus::Ok;
    }
    const std::string& path = file.Text();
    if (AbsolutePath(path).size() >= PATH_MAX) return StatusFromErrno(ENAMETOOLONG, FileStep::Open);
    std::string directory = DirectoryOf(path);
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StatusFromErrno(errno, FileStep::Create);
    where.directory = fd;
    where.name = BaseNameOf(path);
    if (where.name.empty()) where.name = ".";
    return DosStatus::Ok;
}

void Release(FileLocation& where) {
    // A directory is only looked up in through this descriptor: its close loses nothing.
    if (where.owned && where.directory >= 0) ::close(where.directory);
    where = FileLocation{};
}

namespace {

FileResult Closing(OpenedFile& opened, FileResult result) {
    CloseOpened(opened);
    return result;
}

// What an open is for: reading or writing through it, so it is made blocking;
// or only a look at the file it holds, closed at once.
enum class OpenUse : std::uint8_t { Through, LookOnly };

// The opened file, `info` its fstat, checked and made ready; Ok or the status (the file closed).
FileResult Admit(int fd, int flags, const struct stat& info, OpenUse use, OpenedFile& opened) {
    opened.fd = fd;
    opened.info = info;
    if (FileResult refused = Refusal(fd, opened.info, flags, opened.created, opened.place.directory);
        refused != DosStatus::Ok)
        return Closing(opened, std::move(refused));
    if (use == OpenUse::LookOnly) return DosStatus::Ok;
    // F_SETFL changes only O_APPEND and O_NONBLOCK of the flags the file was
    // just opened with: they are known, with no F_GETFL to ask for them.
    if (::fcntl(fd, F_SETFL, (flags | CommonFlags) & ~O_NONBLOCK) != 0)
        return Closing(opened, StatusFromErrno(errno, FileStep::Open));
    return DosStatus::Ok;
}

// Made with O_CREAT|O_EXCL, so only a file this open made is taken as made.
FileResult OpenNew(const FileLocation& where, int flags, OpenedFile& opened) {
    OpenResult made = OpenAt(where.directory, where.name, flags | CommonFlags | O_CREAT | O_EXCL);
    if (made.fd < 0)
        return Closing(opened, made.error == EEXIST ? Denied("already there, made meanwhile")
                                                    : OpenFailure(made.error, flags, FileStep::Create, where));
    opened.created = true;
    opened.fd = made.fd;
    struct stat info {};
    if (::fstat(made.fd, &info) != 0) return Closing(opened, StatusFromErrno(errno, FileStep::Open));
    return Admit(made.fd, flags, info, OpenUse::Through, opened);
}

// What lies at `place`, not followed; 0 or the errno.
int LookAt(const FileLocation& place, struct stat& info) {
    return ::fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// What a name holds is looked at before it is opened, so nothing that is not
// a regular file and nothing a refused link leads to is ever opened; the file
// opened must then be the one looked at, or it changed meanwhile and is
// looked at again.
FileResult OpenExisting(const FileLocation& where, int flags, OpenUse use, OpenedFile& opened) {
    std::vector<uid_t> linkOwners;
    for (int attempt = 0; attempt < OpenTries; ++attempt) {
        struct stat seen {};
        int error = LookAt(opened.place, seen);
        if (error == 0 && S_ISLNK(seen.st_mode)) {
            // Followed here, one link at a time; the owners judged against what they lead to.
            Release(opened.place);
            if (FileResult followed = Follow(where, opened.place, linkOwners); followed != DosStatus::Ok)
                return Closing(opened, std::move(followed));
            opened.throughLink = true;
            error = LookAt(opened.place, seen);
            if (error == 0 && S_ISLNK(seen.st_mode)) continue;
        }
        if (error == ENOENT) {
            const bool link = opened.throughLink;
            FileResult missing = Closing(opened, link && Writes(flags) ? Denied("a symbolic link to a missing file")
                                                                       : DosStatus::FileNotFound);
            opened.throughLink = link;
            return missing;
        }
        if (error != 0) return Closing(opened, OpenFailure(error, flags, FileStep::Open, opened.place));
        if (std::optional<uid_t> link = UnfollowedLink(linkOwners, seen.st_uid))
            return Closing(opened, Denied(UnfollowedLinkCause(AccountText(*link), AccountText(seen.st_uid), "a file")));
        if (!S_ISREG(seen.st_mode)) return Closing(opened, Denied("not a regular file"));
        OpenResult open = OpenAt(opened.place.directory, opened.place.name, flags | CommonFlags);
        if (open.error == ELOOP || open.error == ENOENT) continue;
        if (open.fd < 0) return Closing(opened, OpenFailure(open.error, flags, FileStep::Open, opened.place));
        struct stat now {};
        if (::fstat(open.fd, &now) != 0) {
            const int error = errno;
            ::close(open.fd);  // only opened, never read or written
            return Closing(opened, StatusFromErrno(error, FileStep::Open));
        }
        if (!SameFile(now, seen)) {
            ::close(open.fd);  // only opened, never read or written
            continue;
        }
        return Admit(open.fd, flags, now, use, opened);
    }
    return Closing(opened, Denied("it kept changing while it was opened"));
}

FileResult OpenFileFor(const FileLocation& where, int flags, OpenWay way, OpenUse use, OpenedFile& opened) {
    CloseOpened(opened);
    // The door's directory is the run's: only a directory opened for this file is duplicated.
    opened.place = {where.owned ? Duplicate(where.directory) : where.directory, where.name, where.owned};
    if (opened.place.directory < 0) return StatusFromErrno(errno, FileStep::Open);
    return way == OpenWay::New ? OpenNew(where, flags, opened) : OpenExisting(where, flags, use, opened);
}

}  // namespace

FileResult OpenFileAt(const FileLocation& where, int flags, OpenWay way, OpenedFile& opened) {
    return OpenFileFor(where, flags, way, OpenUse::Through, opened);
}

namespace {

// The account as chown takes it: its login name, else its number.
std::string ChownName(uid_t user) {
    std::string text = AccountText(user);
    return text.starts_with("uid ") ? std::to_string(user) : text;
}

// Why this run could not save the opened file, with the way on; empty when it could.
std::string SaveHindrance(const OpenedFile& opened, const FileName& path) {
    const std::string file = QuotedIfNeeded(WholePathOf(path));
    if ((opened.info.st_mode & 0222) == 0) return "read-only: chmod u+w " + file + " to edit it, or --show to read it";
    struct statvfs volume {};
    if (::fstatvfs(opened.fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        return "on a read-only filesystem: mount it read-write to edit it, or --show to read it";
    if (opened.info.st_nlink > 1)
        if (std::string hazard = HardLinkHazard(opened.place.directory); !hazard.empty())
            return "more than one hard link, and " + hazard + ": give it a copy of its own to edit it, or --show to read it";
    if (::faccessat(opened.place.directory, opened.place.name.c_str(), W_OK, AT_EACCESS) != 0) {
        const uid_t acting = ::geteuid();
        return "not writable by " + AccountText(acting) + ", the account this run acts as: chown " + ChownName(acting) +
               " " + file + " or run as its owner";
    }
    return {};
}

// A file not there, at `where` or at the end of a symbolic link there: the
// save makes it in the directory its name is looked up in, and never through
// a link.
FileResult CheckMakable(const FileLocation& where, bool throughLink, const FileName& path) {
    std::string hindrance =
        throughLink
            ? "a symbolic link to a missing file, which no save makes: make the file it leads to, or remove the link"
            : NewFileHindrance(where.directory, path);
    return hindrance.empty() ? FileResult(DosStatus::Ok) : Denied(std::move(hindrance));
}

}  // namespace

std::string NewFileHindrance(int directory, const FileName& file) {
    const std::string place = file.IsDoorFile() ? "the door directory" : "its directory";
    const std::string readOnly =
        "not there, and " + place + " is on a read-only filesystem: mount it read-write to make the file";
    struct statvfs volume {};
    if (::fstatvfs(directory, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) return readOnly;
    if (::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) == 0) return {};
    const int error = errno;
    if (error == EROFS) return readOnly;
    const uid_t acting = ::geteuid();
    const std::string head = "not there, and " + AccountText(acting) +
                             (ActsAsDirectoryOwner() ? ", the account this run acts as," : "") +
                             " cannot make a file in " + place;
    struct stat info {};
    if (error != EACCES || ::fstat(directory, &info) != 0) return head + ": " + std::strerror(error);
    if (info.st_uid != acting)
        return head + ", which is " + AccountText(info.st_uid) + "'s: run as its owner to make the file";
    std::string bits;
    if ((info.st_mode & S_IWUSR) == 0) bits += 'w';
    if ((info.st_mode & S_IXUSR) == 0) bits += 'x';
    // The owner's bits allow it, and something else (an immutable directory, a security module) does not.
    if (bits.empty()) return head + ": " + std::strerror(error);
    return head + ": chmod u+" + bits + " " + QuotedIfNeeded(DirectoryOf(WholePathOf(file))) + " to make the file";
}

FileResult CheckSavable(const FileName& path) {
    FileLocation where;
    OpenedFile opened;
    FileResult open = LocateFile(path, where);
    // Nothing is read through it: it stays as opened, not blocking.
    if (open == DosStatus::Ok) open = OpenFileFor(where, O_RDONLY, OpenWay::Existing, OpenUse::LookOnly, opened);
    if (open == DosStatus::FileNotFound) open = CheckMakable(where, opened.throughLink, path);
    Release(where);
    if (open != DosStatus::Ok || opened.fd < 0) return open;
    std::string hindrance = SaveHindrance(opened, path);
    CloseOpened(opened);
    return hindrance.empty() ? DosStatus::Ok : Denied(std::move(hindrance));
}

FileResult OpenFile(const FileName& path, int flags, OpenWay way, OpenedFile& opened) {
    CloseOpened(opened);
    FileLocation where;
    FileResult result = LocateFile(path, where);
    if (result == DosStatus::Ok) result = OpenFileAt(where, flags, way, opened);
    Release(where);
    return result;
}

void CloseOpened(OpenedFile& opened) {
    // What is still open here was refused, or only read: its close loses nothing.
    if (opened.fd >= 0) ::close(opened.fd);
    Release(opened.place);
    opened = OpenedFile{};
}

std::string DirectoryOf(std::string_view path) {
    // "sub/A.DAT" gives "sub", "A.DAT" gives "." and "/A.DAT" gives "/", so the result can always
    // be opened as a directory name and is never empty.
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
