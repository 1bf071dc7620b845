#include "screen/key_input.h"

#include "platform/dos/console.h"
#include "platform/dos/counted_text.h"
#include "platform/dos/start_state.h"

namespace screen {

std::uint8_t LastKey = 0;
std::uint8_t FieldNavKeys = 0;

[[maybe_unused]] const bool resetAtStart = platform::ResetAtEachStart([] {
    LastKey = 0;
    FieldNavKeys = 0;
});

namespace {

constexpr std::uint8_t UpperCode(std::uint8_t code) {
    return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - 32) : code;
}

}  // namespace

void ReadKeyIn(const KeySet& set) {
    do {
        LastKey = UpperCode(platform::ReadKey());
    } while (!InKeySet(set, LastKey));
}

std::string UpperCaseText(std::string_view s) { return platform::MappedText(s, UpperCode); }

std::string FitText(std::string_view s, std::uint8_t width, char fill) {
    if (s.size() >= width) return std::string(s.substr(0, width));
    std::string fitted(s);
    fitted.append(width - s.size(), fill);
    return fitted;
}

}  // namespace screen
