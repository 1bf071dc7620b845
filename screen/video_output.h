// Direct writes into the colour text screen, the toolkit's own colour state,
// framed boxes with a drop shadow, small text builders and the cursor switch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen_state.h"

namespace screen {

// The toolkit's attribute for ClearScreen is Screen.ScreenAttr.

void InitScreenToolkit();

// Cell (x, y) := ch with ConsoleAttr. Not clipped: a column past 80 continues in
// the next row; cells beyond row 25 are dropped.
void PutCell(int x, int y, std::uint8_t ch);
// Character i of s to column (x + i - 1) mod 256 of row y; the cursor stays.
void WriteAt(int x, int y, std::string_view s);
// All 2000 cells := ch with Screen.ScreenAttr.
void ClearScreen(std::uint8_t ch);
// A foreground of 16-31 means the same colour blinking.
void SetColors(std::uint8_t fg, std::uint8_t bg);
// Double horizontal, single vertical frame with a blank interior, and a dark
// grey shadow two columns right and one row down.
void ShadowBox(int x1, int y1, int x2, int y2);

// count copies of ch; count <= 0 gives the empty text, at most 255 characters.
std::string FillText(int count, char ch);
std::string NumText(std::int32_t n);

// The console's text colour and background at once (ConsoleAttr).
void ConsoleColours(std::uint8_t fg, std::uint8_t bg);

void CursorOff();
void CursorOn();

}  // namespace screen
