// The walk through the fifteen fields of the record, each with its own editor,
// and the closing screen.
#pragma once

#include <cstdint>

namespace setup {

// Runs until the operator leaves; LastKey is then 3 or 27.
void RunFieldLoop();
// Up/Down (or h/p) change one of the first eleven record bytes in place, 1 ... 15
// with wrapping, while the preview follows.
void EditColor(std::uint8_t& field);
// Space switches a toggle at its value cell (x, y); returns the new value.
std::uint8_t EditToggle(int x, int y, std::uint8_t value);
// Digits and Backspace type the prompt column, at most 80.
void EditPromptColumn();
// Every value cell and the preview again, but for the field under the cursor
// (live_view.h): the redraw after another program's save was taken in.
void DrawOtherValues();
void ShowExitScreen();
// The rows its text takes, from the top.
inline constexpr int ClosingTextRows = 6;

}  // namespace setup
