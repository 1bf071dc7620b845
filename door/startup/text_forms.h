// The door layer's fixed text forms: numbers, hexadecimal words, the date and
// time of the debug log, and upper case in code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/machine.h"

namespace door {

// Decimal, a leading "-" when negative, no blanks or leading zeros.
std::string NumberText(std::int32_t value);
// Exactly four upper-case digits, most significant first.
std::string HexWord(std::uint16_t value);
// The date of a clock reading as MM-DD-YY.
std::string DateText(const platform::LocalDateTime& now);
// The time of day of a clock reading as HH:MM:SS.hh.
std::string LogTimeText(const platform::LocalDateTime& now);
// Accented letters of code page 437 go to their capital, or to the plain capital
// where the code page has no accented one; a-z to A-Z; all else unchanged.
std::uint8_t UpperChar(std::uint8_t ch);
// UpperChar of every character: code page 437's accented letters too, unlike
// screen::UpperCaseText, which changes a-z only.
std::string UpperText(std::string_view text);

}  // namespace door
