/* The floor of a first frame and of a key: a C program as Debian builds and
 * links one, that writes the bytes of a frame, read from the file named by its
 * first argument, to its terminal in one call; then, given more files, answers
 * each read of keys with the next file's bytes in one call, by turns; else it
 * waits to be ended. Nothing a real program does can cost less.
 * Built with FLOOR_TERMINFO it is the terminfo floor: linked with libtinfo, it
 * reads the terminal's entry (setupterm) before its one write, as every
 * program that takes its sequences from terminfo must. */
#include <fcntl.h>
#include <stddef.h>
#include <termios.h>
#include <unistd.h>
#ifdef FLOOR_TERMINFO
#include <curses.h>
#include <term.h>
#endif

static char frame[1 << 16];
/* The answers to keys, one after the other in one buffer, and where each ends. */
static char answers[1 << 16];
static size_t answerEnds[64];

static int ReadWhole(const char* path, char* into, size_t capacity, size_t* length) {
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    ssize_t count = read(file, into, capacity);
    close(file);
    if (count <= 0) return 0;
    *length = (size_t)count;
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
#ifdef FLOOR_TERMINFO
    int status = 0;
    if (setupterm(NULL, STDOUT_FILENO, &status) != OK) return 1;
#endif
    size_t length = 0;
    if (!ReadWhole(argv[1], frame, sizeof frame, &length)) return 1;
    if (write(STDOUT_FILENO, frame, length) != (ssize_t)length) return 1;
    if (argc == 2)
        for (;;) pause();

    size_t answerCount = (size_t)(argc - 2);
    if (answerCount > sizeof answerEnds / sizeof answerEnds[0]) return 2;
    size_t used = 0;
    for (size_t i = 0; i < answerCount; ++i) {
        size_t answerLength = 0;
        if (!ReadWhole(argv[i + 2], answers + used, sizeof answers - used, &answerLength)) return 1;
        used += answerLength;
        answerEnds[i] = used;
    }
    struct termios modes;
    tcgetattr(STDIN_FILENO, &modes);
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    char keys[256];
    for (size_t turn = 0; read(STDIN_FILENO, keys, sizeof keys) > 0; ++turn) {
        size_t which = turn % answerCount;
        size_t begin = which == 0 ? 0 : answerEnds[which - 1];
        ssize_t answerLength = (ssize_t)(answerEnds[which] - begin);
        if (write(STDOUT_FILENO, answers + begin, (size_t)answerLength) != answerLength) return 1;
    }
    return 0;
}
