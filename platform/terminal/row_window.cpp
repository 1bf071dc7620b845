/*
 * Picks the top row of the stretch of screen a short terminal shows: a visible cursor first
 * narrows the range of possible tops, then each one left is scored by the non-plain rows it would
 * hide.
 */
#include "platform/terminal/row_window.h"

#include <algorithm>

namespace platform {
namespace {

// Every cell of row y holds the same character in the same colour: a
// background, a blank line, a shadow-less edge of nothing.
bool RowIsPlain(const TextScreen& cells, int y) {
    const std::size_t first = CellOffset(1, y);
    for (int x = 2; x <= ScreenColumns; ++x) {
        const std::size_t offset = CellOffset(x, y);
        if (cells[offset] != cells[first] || cells[offset + 1] != cells[first + 1]) return false;
    }
    return true;
}

}  // namespace

RowWindow ChooseRowWindow(FrameView frame, int terminalRows) {
    if (terminalRows >= ScreenRows) return RowWindow{};
    const int rows = std::max(terminalRows, 1);
    int lowestTop = 1;
    int highestTop = ScreenRows - rows + 1;
    if (frame.cursor != CursorLook::Hidden) {
        const int cursorRow = std::clamp(frame.cursorY, 1, ScreenRows);
        // With 25 screen rows, 23 shown and the cursor on row 25, both bounds become 3, so rows 3
        // to 25 are shown.
        lowestTop = std::max(lowestTop, cursorRow - rows + 1);
        highestTop = std::min(highestTop, cursorRow);
    }
    RowWindow best{lowestTop, rows};
    int fewestHidden = ScreenRows + 1;
    for (int top = lowestTop; top <= highestTop; ++top) {
        int hidden = 0;
        for (int y = 1; y <= ScreenRows; ++y)
            if ((y < top || y >= top + rows) && !RowIsPlain(frame.cells, y)) ++hidden;
        // Equality also replaces the best, so a tie goes to the larger top.
        if (hidden <= fewestHidden) {
            fewestHidden = hidden;
            best.top = top;
        }
    }
    return best;
}

}  // namespace platform
