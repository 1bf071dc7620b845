// The one-line field editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// Edits s in a field of `width` cells at (x, y), always inserting. Returns the
// text without trailing blanks and cut to width; Screen.LastKey holds the key that
// ended the edit: 13 Enter, 27 Esc, 1-4 for Ctrl-A..Ctrl-D (and for Down, Up, F1,
// F2 while Screen.FieldNavKeys is set, Tab as Down and Shift-Tab as Up). Leaves the
// colours at 70h.
std::string EditField(int x, int y, std::string_view s, int width);

// What Screen.LastKey holds after Down, Up, F1 or F2 (Tab, Shift-Tab) ended an edit: Ctrl-A..Ctrl-D's codes.
inline constexpr std::uint8_t FieldDown = 1, FieldUp = 2, FieldF1 = 3, FieldF2 = 4;

}  // namespace screen
