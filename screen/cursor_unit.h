// The cursor shape and the credits banner of the hidden argument "Kdq?".
#pragma once

#include <cstdint>

#include "screen/screen_state.h"

namespace screen {

// The stored cursor shape is Screen.StoredCursorStart and Screen.StoredCursorEnd.
void SetCursorShape(std::uint8_t start, std::uint8_t end);
// A visible one-line cursor at the top of the cell.
void ApplyStoredCursor();
// Shows the credits and pauses a second when the first argument is "Kdq?".
void InitCursorUnit();

}  // namespace screen
