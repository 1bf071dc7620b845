// Every exit code of the program with what it means, in --help's words: the
// help's "Exit:" paragraph is written from this table, and a test holds the
// README's and the manual's tables against it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace command {

struct ExitCodeMeaning {
    int code;
    std::string_view meaning;  // empty: told with the code after it ("3, 4, 5 a file operation failed")
};

// The row of SignalExitCodes stands for 128 + N, an end by signal N.
inline constexpr int SignalExitCodes = 128;

// In --help's order; each code once.
std::span<const ExitCodeMeaning> ExitCodes();

// "Exit: 0 done; 1 ...; 128+N ended by signal N.", wrapped at `width` columns,
// each line ending in a newline.
std::string ExitCodeParagraph(std::size_t width);

}  // namespace command
