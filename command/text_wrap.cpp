/*
 * Fills lines greedily, word by word, and starts a new one when the next word would not fit.
 */
#include "command/text_wrap.h"

namespace command {

std::string WrappedAtBlanks(std::string_view text, std::size_t width) {
    std::string wrapped, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the joining blank: at width 7, "one two" fits exactly and "three" moves on.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
        start = end + 1;
    }
    return wrapped + line + "\n";
}

}  // namespace command
