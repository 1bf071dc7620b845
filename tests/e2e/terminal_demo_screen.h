// The terminal demo's screen, drawn straight into the text buffer. The demo
// shows it; the end-to-end tests draw it too, to know what the terminal must show.
#pragma once

#include <string_view>

namespace e2e {

// Row of the key codes: "#N: codes" after the N-th Enter.
inline constexpr int KeyRow = 25;
// Top left of the 256 code page 437 bytes, 64 to a row.
inline constexpr int GlyphColumn = 9;
inline constexpr int GlyphRow = 21;
// The blinking cells.
inline constexpr int BlinkColumn = 9;
inline constexpr int BlinkRow = 20;

// The whole screen: title, a double-line and a single-line box with shadows,
// every attribute without blink, blinking cells, all 256 bytes, the key row.
void DrawDemoScreen();

// Row `y` from column 1 in attribute 07h, the rest of the row blanked.
void WriteDemoRow(int y, std::string_view text);

}  // namespace e2e
