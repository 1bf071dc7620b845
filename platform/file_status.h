// The DOS status a failing system call stands for. What an errno means
// depends on the step: a missing name is "file not found" when an existing
// file is opened but "path not found" when a file is created, and a device
// error is a read error while reading and a write error while writing.
#pragma once

#include <cstdint>

namespace platform {

enum class FileStep : std::uint8_t {
    Open,    // open an existing file
    Create,  // make a name: create, link, rename, a temporary file
    Read,    // read
    Write,   // write, flush (fsync), truncate, close
};

int StatusFromErrno(int error, FileStep step);

}  // namespace platform
