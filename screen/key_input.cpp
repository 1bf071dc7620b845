/*
 * Filters console keys against a set and provides the byte-wise capital and padding helpers.
 */
#include "screen/key_input.h"

#include "platform/dos/console.h"
#include "platform/dos/counted_text.h"

namespace screen {

namespace {

constexpr std::uint8_t UpperCode(std::uint8_t code) {
    return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - 32) : code;
}

}  // namespace

void ReadKeyIn(const KeySet& set) {
    // Codes are capitalised before the test, so a set must hold 'A', not 'a', to accept that
    // letter.
    do {
        Screen.LastKey = UpperCode(platform::ReadKey());
    } while (!InKeySet(set, Screen.LastKey));
}

std::string UpperCaseText(std::string_view s) { return platform::MappedText(s, UpperCode); }

std::string FitText(std::string_view s, std::uint8_t width, char fill) {
    // Cutting first keeps width - s.size() below from wrapping around.
    if (s.size() >= width) return std::string(s.substr(0, width));
    std::string fitted(s);
    fitted.append(width - s.size(), fill);
    return fitted;
}

}  // namespace screen
