// Which rows of the DOS screen a terminal of 23 or 24 rows shows. Pure.
#pragma once

#include "platform/terminal/renderer.h"

namespace platform {

// The fewest rows the screen is shown on; a shorter terminal gets the size notice.
inline constexpr int MinimumWindowRows = 23;

// The window for a terminal of `terminalRows` rows: the whole screen from 25
// rows on. Shorter, the window holds the row of the cursor when it shows (the
// field being edited); of the windows that do, the one that hides the fewest
// rows holding anything but one character in one colour (so what was written
// last on a cleared screen stays), and of those the lowest, so a key-help bar
// at the bottom stays rather than a title bar at the top.
RowWindow ChooseRowWindow(FrameView frame, int terminalRows);

}  // namespace platform
