// The PC's colours in ANSI's numbering: the PC has blue in bit 0 and red in
// bit 2, ANSI the other way.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// PC colour 0-7 to the ANSI colour digit (after 3 or 4 in SGR); its own inverse.
inline constexpr std::array<std::uint8_t, 8> AnsiColourDigit = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace platform
