// The door layer's small ANSI terminal on the local console.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace door {

// PC colour 0-7 to the digit of the ANSI colour; its own inverse.
inline constexpr std::array<std::uint8_t, 8> AnsiColourDigit = {0, 4, 2, 6, 1, 5, 3, 7};

extern std::uint8_t AnsiFg;
extern std::uint8_t AnsiBg;
extern bool AnsiBold;
extern bool AnsiBlink;
extern std::uint8_t AnsiSavedColumn;
extern std::uint8_t AnsiSavedRow;

void AnsiStateInit();
// Seq is the text after ESC up to and including its final letter.
void InterpretAnsi(std::string_view seq);
std::uint8_t AnsiParam(std::string_view field);

}  // namespace door
