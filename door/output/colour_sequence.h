// Colour triples (background, foreground, blink) as ANSI colour sequences,
// applied to the local screen through the interpreter.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// The 12-character sequence, ESC included: ESC[0;B;3F;4Gm steady, ESC[B;5;3F;4Gm
// blinking (blink == 1). Bg is taken mod 8 and Fg mod 16.
std::string ColourSequence(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink);

void SendColour(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink);

}  // namespace door
