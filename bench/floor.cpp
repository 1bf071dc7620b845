// The floor of a first frame and of a key: a C program as Debian links one
// (the C library shared, no C++ run time), that writes the
// bytes of a frame, read from the file named by its first argument, to its
// terminal in one call; then, given more files, answers each read of keys with
// the next file's bytes in one call, by turns; else it waits to be ended.
// Nothing a real program does can cost less.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstddef>

namespace {

std::array<char, 1 << 16> frame;
// The answers to keys, one after the other in one buffer, and where each ends.
std::array<char, 1 << 16> answers;
std::array<std::size_t, 64> answerEnds;

bool ReadWhole(const char* path, char* into, std::size_t capacity, std::size_t& length) {
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const ssize_t count = ::read(file, into, capacity);
    ::close(file);
    if (count <= 0) return false;
    length = static_cast<std::size_t>(count);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::size_t length = 0;
    if (!ReadWhole(argv[1], frame.data(), frame.size(), length)) return 1;
    if (::write(STDOUT_FILENO, frame.data(), length) != static_cast<ssize_t>(length)) return 1;
    if (argc == 2)
        for (;;) ::pause();

    const std::size_t answerCount = static_cast<std::size_t>(argc - 2);
    if (answerCount > answerEnds.size()) return 2;
    std::size_t used = 0;
    for (std::size_t i = 0; i < answerCount; ++i) {
        std::size_t answerLength = 0;
        if (!ReadWhole(argv[i + 2], answers.data() + used, answers.size() - used, answerLength)) return 1;
        used += answerLength;
        answerEnds[i] = used;
    }
    termios modes{};
    ::tcgetattr(STDIN_FILENO, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    std::array<char, 256> keys;
    for (std::size_t turn = 0; ::read(STDIN_FILENO, keys.data(), keys.size()) > 0; ++turn) {
        const std::size_t which = turn % answerCount;
        const std::size_t begin = which == 0 ? 0 : answerEnds[which - 1];
        const auto length = static_cast<ssize_t>(answerEnds[which] - begin);
        if (::write(STDOUT_FILENO, answers.data() + begin, static_cast<std::size_t>(length)) != length) return 1;
    }
    return 0;
}
