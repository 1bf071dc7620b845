#include "platform/files/file_save.h"

#include <fcntl.h>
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

#include "platform/files/account_text.h"
#include "platform/files/door_file_name.h"
#include "platform/files/end_clean_ups.h"
#include "platform/files/file_open.h"
#include "platform/files/file_status.h"
#include "platform/files/same_file.h"
#include "platform/files/write_all.h"

namespace platform {
namespace {

// ".NAME.lastuser-setup-" and twelve letters or digits, then ".tmp": a form
// nobody gives a file of their own, so the clean-up never takes one for it.
constexpr std::string_view TempInfix = ".lastuser-setup-";
constexpr std::string_view TempSuffix = ".tmp";
constexpr std::size_t RandomLength = 12;
constexpr std::string_view RandomLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NameTries = 100;

// The named temporary file of the save under way, for DiscardUnfinishedSaves:
// its directory's descriptor and its name there. Outside the layer's record
// (files_state.h): a signal handler reads it, and each save clears it.
int pendingDirectory = -1;
char pendingName[NAME_MAX + 1] = {};

void RememberTemp(int directory, const std::string& name) {
    std::size_t length = std::min<std::size_t>(name.size(), NAME_MAX);
    std::memcpy(pendingName, name.data(), length);
    pendingName[length] = '\0';
    pendingDirectory = directory;
}

void ForgetTemp() {
    pendingName[0] = '\0';
    pendingDirectory = -1;
}

SignalHold signalHold;

// However the process ends, a named temporary file goes with it.
[[maybe_unused]] const bool cleanUpRegistered = (RegisterEndCleanUp(DiscardUnfinishedSaves), true);

// Holds every signal for a step that names or renames a temporary file and
// records it, so a signal handler never sees the one done without the other.
class SignalsHeld {
public:
    SignalsHeld() {
        if (signalHold.hold != nullptr) signalHold.hold();
    }
    ~SignalsHeld() {
        if (signalHold.release != nullptr) signalHold.release();
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

void CloseIfOpen(int& fd) {
    // Each file here is flushed before a save counts as done: a failed close loses nothing of it.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// ".NAME.lastuser-setup-XXXXXXXXXXXX.tmp" beside the file.
std::string TempName(const std::string& name) {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        // The real-time clock always reads; a name already taken is only tried again.
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) << 24 ^ static_cast<std::uint64_t>(now.tv_sec) ^
               static_cast<std::uint64_t>(::getpid()) << 44;
    }
    std::string temp = "." + name + std::string(TempInfix);
    for (std::size_t i = 0; i < RandomLength; ++i, bits /= RandomLetters.size())
        temp += RandomLetters[bits % RandomLetters.size()];
    return temp + std::string(TempSuffix);
}

bool SameDirectory(int first, int second) {
    struct stat a {};
    struct stat b {};
    return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && SameFile(a, b);
}

// A new file can stand for the old one only when nothing else refers to the
// old one's inode and no ACL would be lost.
bool Replaceable(const FileSave& save) {
    if (save.old.st_nlink != 1) return false;
    // An ACL that cannot be looked for may be there: the file is then written over in place.
    if (::fgetxattr(save.target, "system.posix_acl_access", nullptr, 0) >= 0) return false;
    return errno == ENODATA || errno == ENOTSUP;
}

// An unnamed temporary file, else a named one; 0 or errno.
int MakeTemp(FileSave& save, mode_t mode) {
    int fd = ::openat(save.place.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        save.temp = fd;
        return 0;
    }
    // Filesystems without O_TMPFILE say so in one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        std::string name = TempName(save.place.name);
        SignalsHeld held;
        fd = ::openat(save.place.directory, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            RememberTemp(save.place.directory, name);
            save.temp = fd;
            save.tempName = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void DropTemp(FileSave& save) {
    CloseIfOpen(save.temp);
    SignalsHeld held;
    // A copy that cannot be removed is a left-over; a later save removes it (RemoveStaleLeftovers).
    if (!save.tempName.empty()) ::unlinkat(save.place.directory, save.tempName.c_str(), 0);
    save.tempName.clear();
    ForgetTemp();
}

// The old file's owner, group and permission bits on the new one, less a
// setuid or setgid bit; false when they cannot be kept.
bool KeepOwnerAndMode(const FileSave& save) {
    struct stat temp {};
    if (::fstat(save.temp, &temp) != 0) return false;
    if ((temp.st_uid != save.old.st_uid || temp.st_gid != save.old.st_gid) &&
        ::fchown(save.temp, save.old.st_uid, save.old.st_gid) != 0)
        return false;
    mode_t mode = save.old.st_mode & 07777 & ~S_ISUID;
    if ((mode & S_IXGRP) != 0) mode &= ~S_ISGID;
    return ::fchmod(save.temp, mode) == 0;
}

// Names the unnamed file `name` in `directory`; 0 or errno. The /proc form
// needs no capability, so it works after root's run has become the account.
int LinkUnnamed(int fd, int directory, const std::string& name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    int error = errno;
    if (error == EEXIST) return error;
    // Without /proc: the direct form, which needs CAP_DAC_READ_SEARCH on older kernels.
    if (::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return error;
}

// Gives the unnamed file a hidden name and renames that over the file, with
// every signal held between the two; 0 or errno.
int RenameUnnamedOver(const FileSave& save) {
    SignalsHeld held;
    const int directory = save.place.directory;
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        std::string hidden = TempName(save.place.name);
        int error = LinkUnnamed(save.temp, directory, hidden);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        if (::renameat(directory, hidden.c_str(), directory, save.place.name.c_str()) == 0) return 0;
        error = errno;
        // The rename's failure is what is reported; a copy left here a later save removes.
        ::unlinkat(directory, hidden.c_str(), 0);
        return error;
    }
    return EEXIST;
}

// Puts the whole, flushed new file in place; 0 or errno.
int PlaceNewFile(FileSave& save) {
    const int directory = save.place.directory;
    if (!save.tempName.empty()) {
        SignalsHeld held;
        if (::renameat(directory, save.tempName.c_str(), directory, save.place.name.c_str()) != 0) return errno;
        save.tempName.clear();
        ForgetTemp();
        return 0;
    }
    if (save.way == SaveWay::Create) {
        int error = LinkUnnamed(save.temp, directory, save.place.name);
        // Someone made the file meanwhile (another save): replace it as a whole.
        if (error != EEXIST) return error;
    }
    return RenameUnnamedOver(save);
}

// The directory opened for reading (its descriptor may be an O_PATH one); -1 when it cannot be.
int ReadableDirectory(int directory) { return ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Flushes the rename to the disk through the directory opened for reading
// (-1: it could not be); 0 or the errno. A directory this run may not read
// cannot be flushed by it, and a filesystem that cannot flush a directory
// says EINVAL: the rename stands in both, as it would on any other system.
int FlushDirectory(int readable) {
    if (readable < 0) return 0;
    return ::fsync(readable) == 0 || errno == EINVAL ? 0 : errno;
}

// Hidden copies that killed saves of this file left, once they are old enough
// that no save under way can own them: only the acting account's regular
// files of one link, in the temporary form exactly. Listed through `readable`,
// the directory opened for reading (-1: it could not be).
void RemoveStaleLeftovers(int readable, const FileLocation& place) {
    if (readable < 0) return;
    std::time_t now = std::time(nullptr);
    ForEachEntry(readable, [&](const char* name) {
        if (!IsLeftoverName(name, place.name)) return;
        struct stat info {};
        if (::fstatat(place.directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid() &&
            now - info.st_mtime >= LeftoverAge.count())
            ::unlinkat(place.directory, name, 0);  // one that stays is tried again by the next save
    });
}

// One write of the whole image over the old file, cut to its length, flushed.
FileResult WriteInPlace(FileSave& save, std::span<const std::uint8_t> image) {
    int error = WriteAll(save.target, image);
    if (error == 0 && (::ftruncate(save.target, static_cast<off_t>(image.size())) != 0 || ::fsync(save.target) != 0))
        error = errno;
    return error == 0 ? DosStatus::Ok : StatusFromErrno(error, FileStep::Write);
}

void EndSave(FileSave& save) {
    DropTemp(save);
    CloseIfOpen(save.target);
    Release(save.place);
    save = FileSave{};
}

// A missing file: the new one is made in the directory and named at the end.
FileResult BeginCreate(FileLocation& where, const FileName& name, FileSave& save) {
    save.place = where;
    where = FileLocation{};
    save.way = SaveWay::Create;
    int error = MakeTemp(save, 0666);
    if (error == 0) return DosStatus::Ok;
    DosStatus status = StatusFromErrno(error, FileStep::Create);
    std::string cause;
    if (status == DosStatus::AccessDenied && (error == EACCES || error == EPERM || error == EROFS))
        cause = NewFileHindrance(save.place.directory, name);
    if (cause.empty() && (error == EACCES || error == EPERM))
        cause = "in a directory not writable by " + ActingAccountText();
    if (cause.empty() && error == EROFS) cause = "read-only";
    EndSave(save);
    return {status, std::move(cause)};
}

}  // namespace

bool IsLeftoverName(std::string_view entry, std::string_view fileName) {
    const std::size_t head = 1 + fileName.size() + TempInfix.size();
    if (entry.size() != head + RandomLength + TempSuffix.size()) return false;
    if (!entry.starts_with('.') || entry.substr(1, fileName.size()) != fileName ||
        entry.substr(1 + fileName.size(), TempInfix.size()) != TempInfix || !entry.ends_with(TempSuffix))
        return false;
    return entry.substr(head, RandomLength).find_first_not_of(RandomLetters) == std::string_view::npos;
}

bool FileHolds(const FileName& name, std::span<const std::uint8_t> image) {
    OpenedFile file;
    if (OpenFile(name, O_RDONLY, OpenWay::Existing, file) != DosStatus::Ok) return false;
    // One byte more than the image shows a longer file.
    std::vector<std::uint8_t> held(image.size() + 1);
    std::size_t total = 0;
    while (total < held.size()) {
        ssize_t got = ::read(file.fd, held.data() + total, held.size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    CloseOpened(file);
    return total == image.size() && std::equal(image.begin(), image.end(), held.begin());
}

FileResult BeginSave(const FileName& name, FileSave& save) {
    save = FileSave{};
    FileLocation where;
    FileResult found = LocateFile(name, where);
    OpenedFile old;
    if (found == DosStatus::Ok) found = OpenFileAt(where, O_WRONLY, OpenWay::Existing, old);
    if (found == DosStatus::FileNotFound) return BeginCreate(where, name, save);
    if (found != DosStatus::Ok) {
        Release(where);
        return found;
    }
    save.target = old.fd;
    old.fd = -1;
    save.old = old.info;
    save.way = SaveWay::InPlace;
    // Only in the directory its name was looked up in may a file be replaced:
    // a link into another directory is followed for one write there.
    bool beside = !old.throughLink || SameDirectory(old.place.directory, where.directory);
    Release(where);
    save.place = old.place;
    old.place = FileLocation{};
    if (!beside || !Replaceable(save)) return DosStatus::Ok;
    // The directory takes no new file, say, while the file itself is writable.
    if (MakeTemp(save, 0600) != 0) return DosStatus::Ok;
    if (!KeepOwnerAndMode(save)) {
        DropTemp(save);
        return DosStatus::Ok;
    }
    save.way = SaveWay::Replace;
    return DosStatus::Ok;
}

FileResult FinishSave(FileSave& save, std::span<const std::uint8_t> image) {
    if (save.way == SaveWay::InPlace) {
        FileResult written = WriteInPlace(save, image);
        EndSave(save);
        return written;
    }
    int error = WriteAll(save.temp, image);
    if (error == 0 && ::fsync(save.temp) != 0) error = errno;
    if (error != 0) {
        EndSave(save);
        return StatusFromErrno(error, FileStep::Write);
    }
    error = PlaceNewFile(save);
    if (error == 0) {
        // One descriptor to flush and then list through: the flush moves no position.
        const int readable = ReadableDirectory(save.place.directory);
        error = FlushDirectory(readable);
        RemoveStaleLeftovers(readable, save.place);
        if (readable >= 0) ::close(readable);  // only flushed and listed through
        EndSave(save);
        if (error == 0) return DosStatus::Ok;
        return {StatusFromErrno(error, FileStep::Write),
                std::string("in place, but its directory could not be flushed: ") + std::strerror(error)};
    }
    if (save.way == SaveWay::Replace) {
        // The old file stays as it is reached; write over it instead.
        DropTemp(save);
        FileResult written = WriteInPlace(save, image);
        EndSave(save);
        return written;
    }
    EndSave(save);
    return StatusFromErrno(error, FileStep::Create);
}

void AbandonSave(FileSave& save) { EndSave(save); }

void InstallSignalHold(SignalHold hold) { signalHold = hold; }

void DiscardUnfinishedSaves() {
    if (pendingName[0] == '\0') return;
    // At an end nothing more can be done about a copy that stays; a later save removes it.
    ::unlinkat(pendingDirectory, pendingName, 0);
    pendingName[0] = '\0';
}

}  // namespace platform
