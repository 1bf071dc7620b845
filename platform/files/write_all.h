// Writing a whole buffer to a descriptor, through short writes and signals.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// Writes every byte, going on after a short write or EINTR; 0, or the errno
// of the write that failed (EIO for a write that took nothing).
int WriteAll(int fd, std::span<const std::uint8_t> bytes);
int WriteAll(int fd, std::string_view text);

}  // namespace platform
