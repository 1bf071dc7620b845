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

void StoreCell(std::size_t offset, std::uint8_t ch, std::uint8_t attr) {
    if (offset + 1 >= TextBufferBytes) return;
    TextBuffer[offset] = ch;
    TextBuffer[offset + 1] = attr;
}

void StoreAttribute(std::size_t offset, std::uint8_t attr) {
    if (offset + 1 < TextBufferBytes) TextBuffer[offset + 1] = attr;
}

std::uint8_t CharAt(int x, int y) { return TextBuffer[CellOffset(x, y)]; }
std::uint8_t AttrAt(int x, int y) { return TextBuffer[CellOffset(x, y) + 1]; }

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

namespace {

[[maybe_unused]] const bool resetAtStart = ResetAtEachStart(ResetTextScreen);

}  // namespace

}  // namespace platform
