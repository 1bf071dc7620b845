#include "platform/files/input_file.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "platform/files/account_text.h"
#include "platform/files/message_quote.h"
#include "platform/files/same_file.h"

namespace platform {
namespace {

// The input file is only read: its close loses nothing, and its result is not looked at.

bool FileOrPipe(const struct stat& info) { return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode); }

// Looked at before it is opened, so a device is never opened; the file opened
// must be the one looked at. -1 with errno, or with `refused` set.
int OpenInput(const std::string& path, bool& refused) {
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0) return -1;
    refused = !FileOrPipe(seen);
    if (refused) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {};
    refused = ::fstat(fd, &opened) != 0 || !SameFile(opened, seen) || !FileOrPipe(opened);
    if (!refused) return fd;
    ::close(fd);
    return -1;
}

// A read that waits for a pipe's writer without blocking the descriptor: a
// FIFO opened before any writer reads as ended, but polls as waiting until
// one has come (and written, or gone).
ssize_t ReadSome(int fd, char* into, std::size_t size) {
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        if (::poll(&wanted, 1, -1) < 0 && errno == EINTR) continue;
        const ssize_t count = ::read(fd, into, size);
        if (count >= 0 || (errno != EINTR && errno != EAGAIN)) return count;
    }
}

}  // namespace

InputFileResult ReadInputFile(const std::string& path, std::string& text) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? std::string("standard input") : Quoted(path);
    bool refused = false;
    const int fd = standardInput ? STDIN_FILENO : OpenInput(path, refused);
    if (refused) return {InputRead::NotAFile, "cannot read " + name + ": not a regular file or a pipe"};
    if (fd < 0) {
        const int failure = errno;
        std::string error = "cannot read " + name + ": " + ::strerror(failure);
        // Root's run acts as the directory's owner: a file only root may read
        // can still come through the shell's redirection, opened by root.
        if ((failure == EACCES || failure == EPERM) && ActsAsDirectoryOwner())
            error += " for " + ActingAccountText() + "; give it on standard input instead: --set-from - < " + name;
        return {InputRead::Unreadable, std::move(error)};
    }
    text.clear();
    std::array<char, 1 << 16> buffer;
    int failure = 0;
    for (;;) {
        const ssize_t count = ReadSome(fd, buffer.data(), buffer.size());
        if (count < 0) failure = errno;
        if (count <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(count));
        if (text.size() > LargestInputFile) {
            if (!standardInput) ::close(fd);
            return {InputRead::Unreadable, "cannot read " + name + ": larger than " +
                                               std::to_string(LargestInputFile / 1024) +
                                               " KiB, too large for a settings file"};
        }
    }
    if (!standardInput) ::close(fd);
    if (failure != 0) return {InputRead::Unreadable, "cannot read " + name + ": " + ::strerror(failure)};
    return {};
}

}  // namespace platform
