// The DOS screen as it stands, for the terminal host to render.
#pragma once

#include "platform/terminal/renderer.h"

namespace platform {

// Dos.TextBuffer, the console's cursor and the BIOS shape.
Frame CurrentFrame();
// The same, copied into `frame`: no screen's copy on the stack.
void CopyCurrentFrame(Frame& frame);
// CurrentFrame() == frame, without the copy.
bool IsCurrentFrame(const Frame& frame);

}  // namespace platform
