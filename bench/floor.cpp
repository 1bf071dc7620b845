// The floor of a first frame: a static program that writes the bytes of a
// frame, read from the file named by its argument, to its terminal in one call
// and then waits to be ended. Nothing a real program does can cost less.
#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace {
std::array<char, 1 << 16> frame;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int file = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (file < 0) return 1;
    const ssize_t length = ::read(file, frame.data(), frame.size());
    if (length <= 0 || ::write(STDOUT_FILENO, frame.data(), static_cast<std::size_t>(length)) != length) return 1;
    for (;;) ::pause();
}
