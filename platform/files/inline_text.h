// A short constant text held in its table's row itself, not behind a pointer.
// A table of std::string_view is a table of pointers, which the loader
// relocates at every start, and the pages that takes stay the run's own
// memory; a table of InlineText is read straight from the program file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace platform {

template <std::size_t Capacity>
struct InlineText {
    static_assert(Capacity <= 255);

    std::array<char, Capacity> chars{};
    std::uint8_t length = 0;

    constexpr InlineText() = default;
    // A literal, checked to fit when the table is compiled.
    template <std::size_t Size>
    consteval InlineText(const char (&text)[Size]) : InlineText(std::string_view(text, Size - 1)) {
        static_assert(Size - 1 <= Capacity, "the text does not fit");
    }
    // A constant expression fails to compile with a text that does not fit.
    constexpr explicit InlineText(std::string_view text) : length(static_cast<std::uint8_t>(text.size())) {
        if (text.size() > Capacity) throw std::length_error("the text does not fit");
        for (std::size_t i = 0; i < text.size(); ++i) chars[i] = text[i];
    }

    constexpr bool empty() const { return length == 0; }
    constexpr std::string_view view() const { return std::string_view(chars.data(), length); }
    constexpr operator std::string_view() const { return view(); }
};

}  // namespace platform
