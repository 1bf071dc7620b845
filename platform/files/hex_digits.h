// Hexadecimal digits, one table for every layer: upper case on the screens
// and in the door's forms, lower case in the scripted commands' bytes and JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view HexDigits = "0123456789ABCDEF";

enum class HexCase : std::uint8_t { Upper, Lower };

// The digit of the low four bits of `value`.
constexpr char HexDigit(unsigned value, HexCase form = HexCase::Upper) {
    const char digit = HexDigits[value & 0x0F];
    return form == HexCase::Lower && digit >= 'A' ? static_cast<char>(digit - 'A' + 'a') : digit;
}

// Two digits of a byte, the high one first.
inline std::string HexByte(std::uint8_t byte, HexCase form = HexCase::Upper) {
    return {HexDigit(byte >> 4, form), HexDigit(byte, form)};
}

// The value of a digit in either case; nothing for another character.
constexpr std::optional<unsigned> HexDigitValue(char ch) {
    const char upper = ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 'a' + 'A') : ch;
    const std::size_t at = HexDigits.find(upper);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<unsigned>(at);
}

}  // namespace platform
