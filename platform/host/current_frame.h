// The DOS screen as it stands, for the terminal host to render.
#pragma once

#include "platform/terminal/renderer.h"

namespace platform {

// Dos.TextBuffer, the console's cursor and the BIOS shape.
Frame CurrentFrame();
// The same where it stands, for the renderer: no copy.
FrameView CurrentFrameView();
// CurrentFrame() == frame, without the copy.
bool IsCurrentFrame(const Frame& frame);

}  // namespace platform
