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

// Working texts hold at most 255 characters; longer results are cut.
inline std::string CutText(std::string text, std::size_t capacity = 255) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

}  // namespace platform
