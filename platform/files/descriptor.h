// A file descriptor with one owner: closed when the owner goes, handed on by
// a move, never copied, so no descriptor is closed twice or left open.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd(fd) {}
    // An owner that wrote through it closes it with Close first, to hear a failure.
    ~Descriptor() { Close(); }
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd; }
    bool IsOpen() const { return fd >= 0; }

    // Closes it now: 0, or the errno of a close that failed (a write the
    // kernel could not finish). Closed either way.
    int Close() {
        if (fd < 0) return 0;
        return ::close(std::exchange(fd, -1)) == 0 ? 0 : errno;
    }

private:
    int fd = -1;
};

}  // namespace platform
