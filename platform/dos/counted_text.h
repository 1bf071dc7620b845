// A counted text as files store it: one length byte, then room for N
// characters. Assignment keeps the first N characters and copies only the
// length byte and the characters, so the bytes behind the last character stay
// as they were (stored files rely on this).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t Capacity>
struct CountedText {
    static_assert(Capacity >= 1 && Capacity <= 255);

    std::uint8_t length = 0;
    std::array<char, Capacity> chars{};

    CountedText& operator=(std::string_view text) {
        std::size_t count = std::min(text.size(), Capacity);
        std::copy_n(text.data(), count, chars.data());
        length = static_cast<std::uint8_t>(count);
        return *this;
    }

    // A length byte beyond the room (only a file can hold one) counts as full.
    std::size_t size() const { return std::min<std::size_t>(length, Capacity); }
    std::string_view view() const { return std::string_view(chars.data(), size()); }
    std::string str() const { return std::string(view()); }
};

// A number in decimal, "-" before a negative one, no blanks or leading zeros:
// the number text of every layer (the screen's NumText, the door's NumberText).
inline std::string DecimalText(std::int32_t value) { return std::to_string(value); }

// Every character of `text` through `map`, the length kept: the upper-case
// texts of every layer, each with its own map of letters.
inline std::string MappedText(std::string_view text, std::uint8_t (*map)(std::uint8_t)) {
    std::string mapped(text);
    for (char& ch : mapped) ch = static_cast<char>(map(static_cast<std::uint8_t>(ch)));
    return mapped;
}

// Working texts hold at most 255 characters; longer results are cut.
inline std::string CutText(std::string text, std::size_t capacity = 255) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

}  // namespace platform
