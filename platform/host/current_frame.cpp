#include "platform/host/current_frame.h"

#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"

namespace platform {

Frame CurrentFrame() {
    Frame frame;
    CopyCurrentFrame(frame);
    return frame;
}

void CopyCurrentFrame(Frame& frame) {
    frame.cells = Dos.TextBuffer;
    frame.cursorX = WhereX();
    frame.cursorY = WhereY();
    frame.cursor = LookOfShape(Dos.CursorShape);
}

bool IsCurrentFrame(const Frame& frame) {
    return frame.cursorX == WhereX() && frame.cursorY == WhereY() && frame.cursor == LookOfShape(Dos.CursorShape) &&
           frame.cells == Dos.TextBuffer;
}

}  // namespace platform
