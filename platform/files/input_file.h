// A file the user names for the program to read whole (--set-from FILE), or
// "-" for standard input. Opened as the program runs, with the user's own
// rights, as any command's input file; only a regular file or a pipe (a FIFO,
// or <(...) of the shell) is read, and its open never waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Settings files are small: more than this is not one.
inline constexpr std::size_t LargestInputFile = 1 << 20;

enum class InputRead : std::uint8_t {
    Whole,       // the whole file is in the text
    Unreadable,  // missing, not permitted, too large, a read error
    NotAFile,    // a device, socket or directory: refused before anything is read
};

// FileResult's sibling for a file the user gave: what the caller tells apart
// is whether it was read, unreadable or refused, not a DOS status.
struct InputFileResult {
    InputRead status = InputRead::Whole;
    std::string cause;  // e.g. "cannot read 'x.json': No such file or directory", the path quoted
};

// The whole file into `text`; otherwise why not.
InputFileResult ReadInputFile(const std::string& path, std::string& text);

}  // namespace platform
