#include "platform/host/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool WriteStandardOutput(std::string_view text, std::string& error) {
    bool written = WriteAll(STDOUT_FILENO, text);
    // A closed standard output is only an error when there was something to say.
    if (written && (::close(STDOUT_FILENO) == 0 || errno == EINTR || (errno == EBADF && text.empty()))) return true;
    error = std::string("write error: ") + std::strerror(errno);
    return false;
}

void ReportOnStandardError(std::string_view line) {
    std::string text = "lastuser-setup: ";
    text.append(line);
    text += '\n';
    [[maybe_unused]] bool ignored = WriteAll(STDERR_FILENO, text);
}

}  // namespace platform
