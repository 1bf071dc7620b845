// The cursor shape and the credits banner of the hidden argument "Kdq?".
#pragma once

#include <cstdint>

namespace screen {

// The stored cursor shape: start line 0, end line 0, never changed.
extern std::uint8_t StoredCursorStart;
extern std::uint8_t StoredCursorEnd;

void SetCursorShape(std::uint8_t start, std::uint8_t end);
// A visible one-line cursor at the top of the cell.
void ApplyStoredCursor();
// Shows the credits and pauses a second when the first argument is "Kdq?".
void InitCursorUnit();

}  // namespace screen
