// The screen toolkit's state: every variable of screen/ in one record, each
// as a run starts it, so one assignment puts the toolkit back.
#pragma once

#include <cstdint>

namespace screen {

struct ScreenState {
    // The toolkit's attribute for ClearScreen; 0 (black on black) until
    // SetColors (video_output.h).
    std::uint8_t ScreenAttr = 0;

    // The key that ended the last editor, or the code an editor put in its
    // place (key_input.h).
    std::uint8_t LastKey = 0;
    // While set, Down, Up, F1 and F2 end EditField (as codes 1, 2, 3, 4), and
    // Tab and Shift-Tab as Down and Up.
    std::uint8_t FieldNavKeys = 0;

    // The stored cursor shape (cursor_unit.h): start line 0, end line 0,
    // never changed.
    std::uint8_t StoredCursorStart = 0;
    std::uint8_t StoredCursorEnd = 0;
};

extern ScreenState Screen;

// Puts the toolkit and the platform below it back as a run starts them.
void ResetScreenState();

}  // namespace screen
