// The terminal check screen (--check-terminal): every glyph, every colour and
// blink as this terminal shows them, and the last keys with the bytes the
// terminal sent and the DOS codes they became. It touches no file.
#pragma once

#include <string>

#include "platform/terminal/key_decoder.h"

namespace command {

// Where byte b of the glyph table stands: column GlyphTableLeft + 2 * (b mod 16)
// of row GlyphTableTop + b / 16.
inline constexpr int GlyphTableLeft = 6;
inline constexpr int GlyphTableTop = 4;
// The newest key is shown on this row, older ones below it: the screen ends
// at row 23, so a terminal of 24 or 23 rows shows all of it, title row and way
// out included.
inline constexpr int NewestKeyRow = 21;
inline constexpr int ShownKeys = 3;

void DrawTerminalCheckScreen();
// One key as the list shows it: "#n", its bytes in hex and readable, the DOS codes.
std::string KeyPressText(int number, const platform::KeyPress& press);
// Shows the screen and the keys until Esc is pressed twice in a row; ends with 0.
[[noreturn]] void RunTerminalCheck();

}  // namespace command
