#include "platform/files/input_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <array>

#include "platform/files/account_text.h"
#include "platform/files/message_quote.h"

namespace platform {

bool ReadInputFile(const std::string& path, std::string& text, std::string& error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? std::string("standard input") : Quoted(path);
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int failure = errno;
        error = "cannot read " + name + ": " + ::strerror(failure);
        // Root's run acts as the directory's owner: a file only root may read
        // can still come through the shell's redirection, opened by root.
        if ((failure == EACCES || failure == EPERM) && ActsAsDirectoryOwner())
            error += " for " + ActingAccountText() + "; give it on standard input instead: --set-from - < " + name;
        return false;
    }
    text.clear();
    std::array<char, 1 << 16> buffer;
    int failure = 0;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) failure = errno;
        if (count <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(count));
        if (text.size() > LargestInputFile) {
            if (!standardInput) ::close(fd);
            error = "cannot read " + name + ": larger than " + std::to_string(LargestInputFile / 1024) +
                    " KiB, too large for a settings file";
            return false;
        }
    }
    if (!standardInput) ::close(fd);
    if (failure != 0) {
        error = "cannot read " + name + ": " + ::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace platform
