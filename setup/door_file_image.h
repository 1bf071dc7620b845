// The door's two files are images of a fixed size, read whole: one reader for
// both, told only what a file cut short reads as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/dos_files.h"

namespace setup {

// A byte-packed record as the bytes its file holds.
template <class Record>
std::span<std::uint8_t, sizeof(Record)> BytesOf(Record& record) {
    return std::span<std::uint8_t, sizeof(Record)>(reinterpret_cast<std::uint8_t*>(&record), sizeof(Record));
}

// What a file cut short reads as, made over the bytes it held; none: the
// read stops the program with 100, naming the sizes.
using ShortFileRead = void (*)(std::span<std::uint8_t> image);

// Reads the door file `file` into `image`, opened for reading only. Returns
// what the open or the read met, cleared: Ok when it was read (a short file
// made over by `shortened` too), no such file (the image left as it was), or
// a failure for the caller to stop on.
platform::IoFailure ReadDoorFile(const platform::FileName& file, std::span<std::uint8_t> image, ShortFileRead shortened);

// What a read of the file that is not there gives.
bool NotThere(const platform::IoFailure& read);

}  // namespace setup
