/*
 * Gives DOS-style file operations over POSIX descriptors, with one status shared by the whole
 * module in place of return codes. A failing operation records its code and the file's name, and
 * the open, read and write operations then return early until IOResult or IoCheck clears the
 * status. A file goes through Assign, an open, transfers and Close. Rewrite of a new or regular
 * file sends the data to a temporary file beside the target, and Close renames that into place or
 * drops it if a status is pending.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/run_time.h"

namespace platform {

std::uint8_t FileMode = OpenModeCompatibility;

namespace {

// Set together with statusFile by Fail; zero means nothing is pending. Only IOResult and IoCheck
// put it back to zero.
int status = 0;
std::string statusFile;
// Path of the temporary file of a save under way, for DiscardUnfinishedSaves.
char pendingTemp[PATH_MAX + 1] = {};

// Overwrites whatever status is there, so a caller that must keep an earlier code tests Blocked
// first, as Close does.
bool Fail(const DosFile& file, int code) {
    status = code;
    statusFile = file.name;
    return false;
}

bool Blocked() { return status != 0; }

// Only the low three bits choose the access and the sharing bits are dropped: 0x42 & 0x07 is 2, so
// deny-none opens O_RDWR just as 0x02 does.
int OpenFlagsFor(std::uint8_t mode) {
    switch (mode & 0x07) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
    }
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x". The root needs its own case because
// substr(0, 0) would be empty.
std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links so that a save replaces the file they point to.
std::string ResolveLinks(std::string path) {
    // The bound ends a loop of links; after 40 steps the path is returned as it then stands.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char target[PATH_MAX + 1];
        // readlink adds no terminator, so at most PATH_MAX bytes are read and the last place of
        // the buffer stays free for it.
        ssize_t length = readlink(path.c_str(), target, PATH_MAX);
        if (length < 0) return path;
        target[length] = '\0';
        if (target[0] == '/') {
            path = target;
        } else {
            // A relative target counts from the link's own directory, not the working directory:
            // "/d/a" pointing to "b" becomes "/d/b".
            path = DirectoryOf(path) + "/" + target;
        }
    }
    return path;
}

// Copies into a fixed buffer so that DiscardUnfinishedSaves can run in a signal handler without
// touching a std::string. There is one buffer, so a new path replaces the previous one.
void RememberTemp(const std::string& path) {
    std::size_t length = path.size() < PATH_MAX ? path.size() : PATH_MAX;
    std::memcpy(pendingTemp, path.data(), length);
    pendingTemp[length] = '\0';
}

void ForgetTemp() { pendingTemp[0] = '\0'; }

// A file without any write permission bit counts as read-only, as the DOS
// read-only attribute did, even for root.
bool ReadOnlyFile(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0; }

// Gives up a save and leaves the target as it was. The calls here can change errno, so callers
// take their error code before coming here.
void DropTemp(DosFile& file) {
    if (file.handle >= 0) ::close(file.handle);
    file.handle = -1;
    if (!file.tempPath.empty()) ::unlink(file.tempPath.c_str());
    file.tempPath.clear();
    file.state = FileState::Closed;
    ForgetTemp();
}

bool WriteAll(int handle, const std::uint8_t* bytes, std::size_t count, int& error) {
    while (count > 0) {
        ssize_t written = ::write(handle, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        // Zero bytes written would repeat forever, so it counts as a device error, which becomes
        // status 101.
        if (written == 0) {
            error = EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// DOS tells a missing directory (3) from a missing file (2).
int OpenStatus(const std::string& path, int error) {
    // ENOENT alone does not tell which part is missing. With no directory "gone", "gone/x" turns
    // into ENOTDIR and status 3, while "x" in an existing directory stays 2.
    if (error == ENOENT && ::access(DirectoryOf(path).c_str(), F_OK) != 0) error = ENOTDIR;
    return StatusFromErrno(error, false);
}

int OpenText(DosFile& file, int flags) {
    if (Blocked()) return -1;
    if (file.state != FileState::Closed) Close(file);
    int handle = ::open(file.name.c_str(), flags | O_CLOEXEC, 0666);
    if (handle < 0) Fail(file, OpenStatus(file.name, errno));
    return handle;
}

}  // namespace

// Path, handle-table and permission errors give the same code either way; the flag matters only
// for the rest, so EIO is 101 when writing and 100 otherwise.
int StatusFromErrno(int error, bool writing) {
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EIO: return writing ? 101 : 100;
    default: return writing ? 101 : 100;
    }
}

// Every field is reset without closing the handle, so a file that is open has to be closed before
// it is assigned again.
void Assign(DosFile& file, std::string_view name) {
    file = DosFile{};
    file.name = std::string(name);
}

void Reset(DosFile& file) {
    if (Blocked()) return;
    if (file.state != FileState::Closed) Close(file);
    int handle = ::open(file.name.c_str(), OpenFlagsFor(FileMode) | O_CLOEXEC);
    if (handle < 0) {
        Fail(file, OpenStatus(file.name, errno));
        return;
    }
    struct stat info {};
    // These are tested after the open because a directory opens for reading without error, and
    // root can open a file for writing that has no write bit.
    if (fstat(handle, &info) == 0 &&
        (S_ISDIR(info.st_mode) || ((FileMode & 0x07) != 0 && ReadOnlyFile(info)))) {
        ::close(handle);
        Fail(file, 5);
        return;
    }
    file.handle = handle;
    file.state = FileState::Block;
}

void Rewrite(DosFile& file) {
    if (Blocked()) return;
    if (file.state != FileState::Closed) Close(file);
    file.targetPath = ResolveLinks(file.name);
    struct stat info {};
    if (::stat(file.targetPath.c_str(), &info) == 0) {
        // Rename asks for write permission on the directory, not on the file it replaces, so the
        // file's own permissions have to be tested here and by the probe.
        if (S_ISDIR(info.st_mode) || ReadOnlyFile(info)) {
            Fail(file, 5);
            return;
        }
        // A file that exists but cannot be written stays untouched.
        int probe = ::open(file.targetPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            Fail(file, StatusFromErrno(errno, false));
            return;
        }
        // The probe itself becomes the working handle. tempPath stays empty, which tells Close
        // that there is nothing to rename.
        if (!S_ISREG(info.st_mode)) {
            // A device or pipe is written in place: renaming over it would replace the node.
            ::fcntl(probe, F_SETFL, ::fcntl(probe, F_GETFL) & ~O_NONBLOCK);
            file.handle = probe;
            file.state = FileState::Block;
            return;
        }
        ::close(probe);
        file.targetMode = info.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, hence two calls. With 022 the new file gets
        // 0666 & ~022 = 0644, where mkstemp alone would leave 0600.
        mode_t mask = ::umask(0);
        ::umask(mask);
        file.targetMode = 0666 & ~mask;
    }
    std::string base = file.targetPath.substr(file.targetPath.rfind('/') == std::string::npos
                                                   ? 0
                                                   : file.targetPath.rfind('/') + 1);
    // The temporary shares the target's directory because rename works only within one file
    // system. "/d/c" gives "/d/.c.XXXXXX", and mkstemp fills in the six X places in this same
    // string.
    std::string temp = DirectoryOf(file.targetPath) + "/." + base + ".XXXXXX";
    int handle = ::mkstemp(temp.data());
    if (handle < 0) {
        int error = errno;
        if (error == ENOENT) error = ENOTDIR;
        Fail(file, StatusFromErrno(error, false));
        return;
    }
    ::fcntl(handle, F_SETFD, FD_CLOEXEC);
    file.handle = handle;
    file.tempPath = temp;
    file.state = FileState::Block;
    RememberTemp(temp);
}

std::size_t BlockRead(DosFile& file, std::span<std::uint8_t> into) {
    if (Blocked()) return 0;
    if (file.state != FileState::Block) {
        Fail(file, 103);
        return 0;
    }
    std::size_t total = 0;
    // A read may return less than asked before the end of the file, so it repeats until the span
    // is full or read returns 0. An empty span reads nothing and leaves no status.
    while (total < into.size()) {
        ssize_t got = ::read(file.handle, into.data() + total, into.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(file, 100);
            return total;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    if (total < into.size()) Fail(file, 100);
    return total;
}

void BlockWrite(DosFile& file, std::span<const std::uint8_t> bytes) {
    if (Blocked()) return;
    if (file.state != FileState::Block) {
        Fail(file, 103);
        return;
    }
    int error = 0;
    if (!WriteAll(file.handle, bytes.data(), bytes.size(), error)) {
        Fail(file, StatusFromErrno(error, true));
        // A failed save is over at once: the file becomes Closed and the target keeps its old
        // contents. A handle written in place has no temporary and stays open for Close.
        if (!file.tempPath.empty()) DropTemp(file);
    }
}

void Append(DosFile& file) {
    int handle = OpenText(file, O_WRONLY | O_APPEND);
    if (handle < 0) return;
    file.handle = handle;
    file.state = FileState::TextAppend;
}

void RewriteText(DosFile& file) {
    int handle = OpenText(file, O_WRONLY | O_CREAT | O_TRUNC);
    if (handle < 0) return;
    file.handle = handle;
    file.state = FileState::TextWrite;
}

void WriteLine(DosFile& file, std::string_view text) {
    if (Blocked()) return;
    if (file.state != FileState::TextAppend && file.state != FileState::TextWrite) {
        Fail(file, 103);
        return;
    }
    std::string line(text);
    line += "\r\n";
    int error = 0;
    if (!WriteAll(file.handle, reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), error))
        Fail(file, StatusFromErrno(error, true));
}

void Close(DosFile& file) {
    if (file.state == FileState::Closed) {
        if (!Blocked()) Fail(file, 103);
        return;
    }
    // This branch runs even with a status pending, so the handle is released and the earlier code
    // is kept.
    if (file.tempPath.empty()) {
        int result = ::close(file.handle);
        int error = errno;
        file.handle = -1;
        file.state = FileState::Closed;
        if (result != 0 && !Blocked()) Fail(file, StatusFromErrno(error, true));
        return;
    }
    if (Blocked()) {
        DropTemp(file);
        return;
    }
    // Put the new contents in place only once they are whole on disk.
    if (::fchmod(file.handle, static_cast<mode_t>(file.targetMode)) != 0 || ::fsync(file.handle) != 0) {
        int error = errno;
        DropTemp(file);
        Fail(file, StatusFromErrno(error, true));
        return;
    }
    if (::close(file.handle) != 0) {
        int error = errno;
        // Linux gives up the descriptor even when close reports an error, so it is cleared to keep
        // DropTemp from closing the number again.
        file.handle = -1;
        DropTemp(file);
        Fail(file, StatusFromErrno(error, true));
        return;
    }
    file.handle = -1;
    if (::rename(file.tempPath.c_str(), file.targetPath.c_str()) != 0) {
        int error = errno;
        DropTemp(file);
        Fail(file, StatusFromErrno(error, true));
        return;
    }
    file.tempPath.clear();
    file.state = FileState::Closed;
    ForgetTemp();
    // Syncing the directory makes the rename itself last through a crash. A failure is not
    // reported, since the new contents are already in place.
    int directory = ::open(DirectoryOf(file.targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

void WriteFileImage(std::string_view name, std::span<const std::uint8_t> bytes) {
    DosFile file;
    Assign(file, name);
    Rewrite(file);
    IoCheck();
    BlockWrite(file, bytes);
    IoCheck();
    Close(file);
    IoCheck();
}

int IOResult() {
    int result = status;
    status = 0;
    statusFile.clear();
    return result;
}

int PendingStatus() { return status; }

void IoCheck() {
    if (status == 0) return;
    int code = status;
    std::string name = statusFile;
    status = 0;
    DiscardUnfinishedSaves();
    RunError(code, name);
}

void DiscardUnfinishedSaves() {
    // The DosFile is not told: it keeps its handle and tempPath, so a later Close with no status
    // pending would fail at the rename.
    if (pendingTemp[0] != '\0') {
        ::unlink(pendingTemp);
        pendingTemp[0] = '\0';
    }
}

}  // namespace platform
