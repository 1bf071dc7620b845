// The DOS status a failing system call stands for. What an errno means
// depends on the step: a missing name is "file not found" when an existing
// file is opened but "path not found" when a file is created, and a device
// error is a read error while reading and a write error while writing.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class FileStep : std::uint8_t {
    Open,    // open an existing file
    Create,  // make a name: create, link, rename, a temporary file
    Read,    // read
    Write,   // write, flush (fsync), truncate, close
};

int StatusFromErrno(int error, FileStep step);

// Why the last failing file step failed, where the program knows it
// ("read-only", "not a regular file", "not writable by bbs"), for the report
// that names the file. The file layer notes it with the status it returns;
// the DOS file services take it with the status.
void NoteCause(std::string cause);
std::string TakeCause();

}  // namespace platform
