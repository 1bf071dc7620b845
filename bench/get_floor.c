/* The floor of --get: a C program linked as the program is (the C library and
 * libtinfo shared) that reads the 25 bytes of the file named by its argument
 * and writes them to standard output. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    char record[25];
    int file = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (file < 0) return 1;
    ssize_t count = read(file, record, sizeof record);
    close(file);
    if (count != (ssize_t)sizeof record) return 1;
    return write(STDOUT_FILENO, record, sizeof record) == (ssize_t)sizeof record ? 0 : 1;
}
