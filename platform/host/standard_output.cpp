#include "platform/host/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/write_all.h"

namespace platform {

bool WriteStandardOutput(std::string_view text, std::string& error) {
    int failure = WriteAll(STDOUT_FILENO, text);
    // A closed standard output is only an error when there was something to say.
    if (failure == 0 && (::close(STDOUT_FILENO) == 0 || errno == EINTR || (errno == EBADF && text.empty())))
        return true;
    error = std::string("write error: ") + std::strerror(failure != 0 ? failure : errno);
    return false;
}

void ReportOnStandardError(std::string_view line) {
    std::string text = "lastuser-setup: ";
    text.append(line);
    text += '\n';
    [[maybe_unused]] int ignored = WriteAll(STDERR_FILENO, text);
}

}  // namespace platform
