/*
 * Changes the cursor shape and screen held in Dos.
 */
#include "platform/dos/text_buffer.h"

namespace platform {

void SetBiosCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    Dos.CursorShape.startLine = startLine;
    Dos.CursorShape.endLine = endLine;
}

// Bit 20h of the start line hides it: 06h shows, 26h does not.
bool CursorVisible() { return (Dos.CursorShape.startLine & 0x20) == 0; }

void ResetTextScreen() {
    Dos.TextBuffer = BlankTextScreen();
    Dos.CursorShape = BiosCursorShape{};
}

}  // namespace platform
