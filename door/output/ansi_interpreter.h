// The door layer's small ANSI terminal on the local console.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/output/output_state.h"

namespace door {

// Its colours and saved cursor are Output's (output_state.h).
void AnsiStateInit();
// Seq is the text after ESC up to and including its final letter.
void InterpretAnsi(std::string_view seq);
std::uint8_t AnsiParam(std::string_view field);

}  // namespace door
