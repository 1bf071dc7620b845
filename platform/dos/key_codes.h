// The PC keyboard's codes as a DOS program reads them: a key with a character
// gives its code; any other key gives 0 and then the BIOS's scan code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/files/inline_text.h"

namespace platform {

// Character codes of the keys a program names.
inline constexpr std::uint8_t KeyBackspace = 8, KeyTab = 9, KeyEnter = 13, KeyEsc = 27, KeySpace = 32;

// Scan codes, each after a 0.
inline constexpr std::uint8_t ScanF1 = 59, ScanF2 = 60, ScanF3 = 61, ScanF4 = 62, ScanF5 = 63, ScanF6 = 64;
inline constexpr std::uint8_t ScanF7 = 65, ScanF8 = 66, ScanF9 = 67, ScanF10 = 68, ScanF11 = 133, ScanF12 = 134;
inline constexpr std::uint8_t ScanHome = 71, ScanUp = 72, ScanPageUp = 73, ScanLeft = 75, ScanRight = 77;
inline constexpr std::uint8_t ScanEnd = 79, ScanDown = 80, ScanPageDown = 81, ScanInsert = 82, ScanDelete = 83;
inline constexpr std::uint8_t ScanShiftTab = 15;

// Alt with a letter or a key of the digit row gives 0 and an Alt scan code,
// Shift not counting; along a row of the keyboard they run on from its first.
struct AltKeyRow {
    InlineText<12> keys;  // unshifted, left to right
    std::uint8_t firstScanCode;
};

inline constexpr std::array<AltKeyRow, 4> AltKeyRows = {{
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890-=", 120},
}};

}  // namespace platform
