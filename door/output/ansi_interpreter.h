// The door layer's small ANSI terminal on the local console.
#pragma once

#include <cstdint>
#include <string_view>

namespace door {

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
