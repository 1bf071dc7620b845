/*
 * Collects the global DOS screen state (cells, cursor position and cursor look) into a frame, or
 * compares it with a frame taken earlier.
 */
#include "platform/host/current_frame.h"

#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"

namespace platform {

Frame CurrentFrame() {
    Frame frame;
    frame.cells = Dos.TextBuffer;
    frame.cursorX = WhereX();
    frame.cursorY = WhereY();
    frame.cursor = LookOfShape(Dos.CursorShape);
    return frame;
}

FrameView CurrentFrameView() { return FrameView(Dos.TextBuffer, WhereX(), WhereY(), LookOfShape(Dos.CursorShape)); }

bool IsCurrentFrame(const Frame& frame) {
    // The cursor is compared first, so the text buffer is compared only when that matches.
    return frame.cursorX == WhereX() && frame.cursorY == WhereY() && frame.cursor == LookOfShape(Dos.CursorShape) &&
           frame.cells == Dos.TextBuffer;
}

}  // namespace platform
