#include "platform/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/file_open.h"
#include "platform/file_status.h"

namespace platform {
namespace {

constexpr std::size_t SuffixLength = 6;
constexpr std::string_view SuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NameTries = 100;

// The named temporary file of the save under way, for DiscardUnfinishedSaves.
char pendingTemp[PATH_MAX + 1] = {};

void RememberTemp(const std::string& path) {
    std::size_t length = std::min<std::size_t>(path.size(), PATH_MAX);
    std::memcpy(pendingTemp, path.data(), length);
    pendingTemp[length] = '\0';
}

void ForgetTemp() { pendingTemp[0] = '\0'; }

// Holds every signal for a step that names or renames a temporary file and
// records it, so a signal handler never sees the one done without the other.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &before);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before;
};

void CloseIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// ".NAME.XXXXXX" beside the file.
std::string TempName(const std::string& placePath) {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) << 24 ^ static_cast<std::uint64_t>(now.tv_sec) ^
               static_cast<std::uint64_t>(::getpid()) << 44;
    }
    std::string name = DirectoryOf(placePath) + "/." + BaseNameOf(placePath) + ".";
    for (std::size_t i = 0; i < SuffixLength; ++i, bits /= SuffixLetters.size())
        name += SuffixLetters[bits % SuffixLetters.size()];
    return name;
}

// Writes all bytes from the start of a freshly opened file; 0 or errno.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

// The path of the file the kernel opened through a link, so the new file
// replaces that one and not the link.
bool PlaceOf(const std::string& name, int fd, std::string& place) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        place = name;
        return true;
    }
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::array<char, PATH_MAX + 1> target{};
    ssize_t length = ::readlink(link.c_str(), target.data(), PATH_MAX);
    if (length <= 0 || target[0] != '/') return false;
    place.assign(target.data(), static_cast<std::size_t>(length));
    return place.find(" (deleted)") == std::string::npos;
}

// A new file can stand for the old one only when nothing else refers to the
// old one's inode and no ACL would be lost.
bool Replaceable(const FileSave& save) {
    if (!S_ISREG(save.old.st_mode) || save.old.st_nlink != 1) return false;
    return ::fgetxattr(save.target, "system.posix_acl_access", nullptr, 0) < 0;
}

// An unnamed temporary file, else a named one; 0 or errno.
int MakeTemp(FileSave& save, mode_t mode) {
    int fd = ::open(DirectoryOf(save.placePath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        save.temp = fd;
        return 0;
    }
    // Filesystems without O_TMPFILE say so in one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        std::string path = TempName(save.placePath);
        SignalsHeld held;
        fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            RememberTemp(path);
            save.temp = fd;
            save.tempPath = path;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void DropTemp(FileSave& save) {
    CloseIfOpen(save.temp);
    SignalsHeld held;
    if (!save.tempPath.empty()) ::unlink(save.tempPath.c_str());
    save.tempPath.clear();
    ForgetTemp();
}

// The old file's owner, group and permission bits on the new one; false when
// they cannot be kept.
bool KeepOwnerAndMode(const FileSave& save) {
    struct stat temp {};
    if (::fstat(save.temp, &temp) != 0) return false;
    if ((temp.st_uid != save.old.st_uid || temp.st_gid != save.old.st_gid) &&
        ::fchown(save.temp, save.old.st_uid, save.old.st_gid) != 0)
        return false;
    return ::fchmod(save.temp, save.old.st_mode & 07777) == 0;
}

// Names the unnamed file; 0 or errno.
int LinkUnnamed(int fd, const std::string& path) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    int error = errno;
    if (error == EEXIST) return error;
    // Without /proc: the direct form, which needs CAP_DAC_READ_SEARCH on older kernels.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return error;
}

// Gives the unnamed file a hidden name and renames that over the file, with
// every signal held between the two; 0 or errno.
int RenameUnnamedOver(const FileSave& save) {
    SignalsHeld held;
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        std::string hidden = TempName(save.placePath);
        int error = LinkUnnamed(save.temp, hidden);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        if (::rename(hidden.c_str(), save.placePath.c_str()) == 0) return 0;
        error = errno;
        ::unlink(hidden.c_str());
        return error;
    }
    return EEXIST;
}

// Puts the whole, flushed new file in place; 0 or errno.
int PlaceNewFile(FileSave& save) {
    if (!save.tempPath.empty()) {
        SignalsHeld held;
        if (::rename(save.tempPath.c_str(), save.placePath.c_str()) != 0) return errno;
        save.tempPath.clear();
        ForgetTemp();
        return 0;
    }
    if (save.way == SaveWay::Create) {
        int error = LinkUnnamed(save.temp, save.placePath);
        // Someone made the file meanwhile (another save): replace it as a whole.
        if (error != EEXIST) return error;
    }
    return RenameUnnamedOver(save);
}

void FlushDirectory(const std::string& path) {
    int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return;
    ::fsync(directory);
    ::close(directory);
}

// Hidden copies that killed saves of this file left, once they are old enough
// that no save under way can own them.
void RemoveStaleLeftovers(const std::string& placePath) {
    DIR* listing = ::opendir(DirectoryOf(placePath).c_str());
    if (listing == nullptr) return;
    std::string base = BaseNameOf(placePath);
    std::time_t now = std::time(nullptr);
    while (dirent* entry = ::readdir(listing)) {
        if (!IsLeftoverName(entry->d_name, base)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && info.st_nlink == 1 && now - info.st_mtime >= LeftoverAge.count())
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

// One write of the whole image over the old file, cut to its length, flushed.
int WriteInPlace(FileSave& save, std::span<const std::uint8_t> image) {
    int error = WriteAll(save.target, image);
    if (error == 0 && S_ISREG(save.old.st_mode)) {
        if (::ftruncate(save.target, static_cast<off_t>(image.size())) != 0 || ::fsync(save.target) != 0)
            error = errno;
    }
    return error == 0 ? 0 : StatusFromErrno(error, FileStep::Write);
}

void EndSave(FileSave& save) {
    DropTemp(save);
    CloseIfOpen(save.target);
    save = FileSave{};
}

}  // namespace

bool IsLeftoverName(std::string_view entry, std::string_view fileName) {
    if (entry.size() != fileName.size() + 2 + SuffixLength) return false;
    if (entry.front() != '.' || entry.substr(1, fileName.size()) != fileName || entry[fileName.size() + 1] != '.')
        return false;
    std::string_view suffix = entry.substr(fileName.size() + 2);
    return suffix.find_first_not_of(SuffixLetters) == std::string_view::npos;
}

int BeginSave(const std::string& name, FileSave& save) {
    save = FileSave{};
    OpenedFile old;
    int status = OpenFile(name, O_WRONLY, false, old);
    if (status == 0) {
        save.target = old.fd;
        save.old = old.info;
        save.way = SaveWay::InPlace;
        if (!Replaceable(save) || !PlaceOf(name, old.fd, save.placePath)) return 0;
        // The directory takes no new file, say, while the file itself is writable.
        if (MakeTemp(save, 0600) != 0) return 0;
        if (!KeepOwnerAndMode(save)) {
            DropTemp(save);
            return 0;
        }
        save.way = SaveWay::Replace;
        return 0;
    }
    if (status != 2) return status;
    struct stat link {};
    if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        save.placePath = name;
        save.way = SaveWay::Create;
        int error = MakeTemp(save, 0666);
        if (error == 0) {
            GiveNewFileToDirectoryOwner(save.temp, save.placePath);
            return 0;
        }
        save = FileSave{};
        return StatusFromErrno(error, FileStep::Create);
    }
    // A link to a file not there yet: the kernel makes it where the link points.
    status = OpenFile(name, O_WRONLY, true, old);
    if (status != 0) return status;
    save.target = old.fd;
    save.old = old.info;
    save.way = SaveWay::InPlace;
    return 0;
}

int FinishSave(FileSave& save, std::span<const std::uint8_t> image) {
    if (save.way == SaveWay::InPlace) {
        int status = WriteInPlace(save, image);
        EndSave(save);
        return status;
    }
    int error = WriteAll(save.temp, image);
    if (error == 0 && ::fsync(save.temp) != 0) error = errno;
    if (error != 0) {
        EndSave(save);
        return StatusFromErrno(error, FileStep::Write);
    }
    error = PlaceNewFile(save);
    if (error == 0) {
        FlushDirectory(save.placePath);
        RemoveStaleLeftovers(save.placePath);
        EndSave(save);
        return 0;
    }
    if (save.way == SaveWay::Replace) {
        // The old file stays as it is reached; write over it instead.
        DropTemp(save);
        int status = WriteInPlace(save, image);
        EndSave(save);
        return status;
    }
    EndSave(save);
    return StatusFromErrno(error, FileStep::Create);
}

void AbandonSave(FileSave& save) { EndSave(save); }

void DiscardUnfinishedSaves() {
    if (pendingTemp[0] == '\0') return;
    ::unlink(pendingTemp);
    pendingTemp[0] = '\0';
}

}  // namespace platform
