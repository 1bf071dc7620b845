// A file the user names for the program to read whole (--set-from FILE), or
// "-" for standard input, a pipe included. Opened as the program runs, with the
// user's own rights, as any command's input file.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Settings files are small: more than this is not one.
inline constexpr std::size_t LargestInputFile = 1 << 20;

// The whole file into `text`. False with the reason (e.g. "cannot read
// 'x.json': No such file or directory"), the path quoted.
bool ReadInputFile(const std::string& path, std::string& text, std::string& error);

}  // namespace platform
