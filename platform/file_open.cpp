/*
 * Opens a path under fixed rules about links and file types and answers with a DOS status.
 * OpenFile tries the path through OpenGuarded, which decides whether a link at its end may be
 * followed, and then judges the descriptor it got, so the checks apply to the very file that was
 * opened. Between the helpers an error travels as a negative errno and becomes a status on the way
 * out. A file created by root is handed to the owner of its directory.
 */
#include "platform/file_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/file_status.h"

namespace platform {
namespace {

// O_NONBLOCK keeps the open of a pipe from waiting for its other end, and O_NOCTTY keeps a
// terminal from becoming the controlling one.
constexpr int CommonFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t NewFileMode = 0666;  // less the umask, as the kernel applies it

// The descriptor, or minus the errno.
int OpenOnce(const std::string& path, int flags) {
    for (;;) {
        int fd = ::open(path.c_str(), flags, NewFileMode);
        if (fd >= 0) return fd;
        if (errno != EINTR) return -errno;
    }
}

// The kernel follows links, except the last component's when the rule refuses it.
int OpenGuarded(const std::string& path, int flags) {
    int fd = OpenOnce(path, flags | O_NOFOLLOW);
    // O_NOFOLLOW reports a link at the end as ELOOP, but a loop of links earlier in the path gives
    // the same error, so lstat has to tell them apart.
    if (fd != -ELOOP) return fd;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return -ELOOP;
    struct stat directory {};
    if (::stat(DirectoryOf(path).c_str(), &directory) != 0) return -errno;
    if (!LinkMayBeFollowed(link, directory, ::geteuid())) return -EACCES;
    return OpenOnce(path, flags);
}

bool Writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

// 0 when the opened file may be used as asked, else the status.
int Refusal(const struct stat& info, int flags, bool created) {
    // A character device (/dev/null, /dev/full) is used as it is, never waited on.
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) return 5;
    // Root passes the kernel's permission check, so the write bits are tested here. A file just
    // created is exempt, since a umask of 0222 would leave it 0444.
    if (S_ISREG(info.st_mode) && Writes(flags) && !created && (info.st_mode & 0222) == 0) return 5;
    return 0;
}

}  // namespace

bool LinkMayBeFollowed(const struct stat& link, const struct stat& directory, uid_t user) {
    // Both bits must be set for the owner test to apply; in other directories the link is followed
    // whoever owns it.
    constexpr mode_t StickyShared = S_ISVTX | S_IWOTH;
    if ((directory.st_mode & StickyShared) != StickyShared) return true;
    return link.st_uid == user || link.st_uid == directory.st_uid;
}

void GiveNewFileToDirectoryOwner(int fd, const std::string& path) {
    if (::geteuid() != 0) return;
    // Where the kernel made it: through a link, or unnamed ("/dir/#123 (deleted)").
    std::string made = path;
    std::array<char, PATH_MAX + 1> target{};
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = ::readlink(self.c_str(), target.data(), PATH_MAX);
    if (length > 0 && target[0] == '/') made.assign(target.data(), static_cast<std::size_t>(length));
    struct stat directory {};
    if (::stat(DirectoryOf(made).c_str(), &directory) != 0 || directory.st_uid == 0) return;
    // A failed fchown is ignored: the file stays open and usable under its present owner.
    [[maybe_unused]] int ignored = ::fchown(fd, directory.st_uid, directory.st_gid);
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

int OpenStatus(const std::string& path, int error) {
    struct stat directory {};
    if (error == ENOENT && ::stat(DirectoryOf(path).c_str(), &directory) != 0) return 3;
    return StatusFromErrno(error, FileStep::Open);
}

int OpenFile(const std::string& path, int flags, bool mayCreate, OpenedFile& opened) {
    opened = OpenedFile{};
    int fd = OpenGuarded(path, flags | CommonFlags);
    // An existing file is opened by the first try and keeps created false; only ENOENT leads to
    // the try with O_CREAT.
    if (fd == -ENOENT && mayCreate) {
        fd = OpenGuarded(path, flags | CommonFlags | O_CREAT);
        if (fd < 0) return StatusFromErrno(-fd, FileStep::Create);
        opened.created = true;
        GiveNewFileToDirectoryOwner(fd, path);
    }
    if (fd < 0) return OpenStatus(path, -fd);
    if (::fstat(fd, &opened.info) != 0) {
        int error = errno;
        ::close(fd);
        return StatusFromErrno(error, FileStep::Open);
    }
    if (int status = Refusal(opened.info, flags, opened.created); status != 0) {
        ::close(fd);
        return status;
    }
    // Only regular files go back to blocking mode. A character device keeps O_NONBLOCK, so later
    // reads and writes on it do not wait.
    if (S_ISREG(opened.info.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.fd = fd;
    return 0;
}

}  // namespace platform
