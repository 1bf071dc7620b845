#include "platform/dos/text_buffer.h"

#include "platform/dos/start_state.h"

namespace platform {

TextScreen TextBuffer = [] {
    TextScreen screen{};
    for (std::size_t i = 0; i < screen.size(); i += 2) {
        screen[i] = ' ';
        screen[i + 1] = 0x07;
    }
    return screen;
}();

BiosCursorShape CursorShape;

void SetBiosCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    CursorShape.startLine = startLine;
    CursorShape.endLine = endLine;
}

bool CursorVisible() { return (CursorShape.startLine & 0x20) == 0; }

void ResetTextScreen() {
    for (std::size_t i = 0; i < TextBufferBytes; i += 2) {
        TextBuffer[i] = ' ';
        TextBuffer[i + 1] = 0x07;
    }
    CursorShape = BiosCursorShape{};
}

[[maybe_unused]] const bool resetAtStart = ResetAtEachStart(ResetTextScreen);

}  // namespace platform
