// Breaking a paragraph of --help into lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace command {

// `text` broken at blanks into lines of at most `width` characters (a longer
// word stands alone), each line ending in a newline.
std::string WrappedAtBlanks(std::string_view text, std::size_t width);

}  // namespace command
