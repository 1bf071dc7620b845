// Reading keys through a filter set, and small text helpers for the editors.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "screen/screen_state.h"

namespace screen {

// A set of key codes: code c is bit (c mod 8) of byte (c div 8).
using KeySet = std::array<std::uint8_t, 32>;

constexpr KeySet MakeKeySet(std::initializer_list<std::uint8_t> codes) {
    KeySet set{};
    for (std::uint8_t code : codes) set[code / 8] = static_cast<std::uint8_t>(set[code / 8] | (1u << (code % 8)));
    return set;
}

constexpr bool InKeySet(const KeySet& set, std::uint8_t code) { return (set[code / 8] >> (code % 8)) & 1u; }

// The key that ended the last editor is Screen.LastKey; Screen.FieldNavKeys
// lets the field keys end EditField.

// Reads codes, upper-cased, until one is in the set; it is left in Screen.LastKey.
void ReadKeyIn(const KeySet& set);

// a-z as A-Z, every other byte as it is: the upper case of keys and key sets.
// door::UpperText also capitalises code page 437's accented letters.
std::string UpperCaseText(std::string_view s);
// s filled with `fill` up to width, or cut to its first width characters.
std::string FitText(std::string_view s, std::uint8_t width, char fill);

}  // namespace screen
