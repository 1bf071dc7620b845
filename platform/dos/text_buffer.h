// The colour text screen at B800h (Dos.TextBuffer), 80x25 cells of character
// and attribute: written directly by the screen toolkit and by the console,
// shown by the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_state.h"

namespace platform {

// Byte offset of cell (x, y), both counted from 1.
constexpr std::size_t CellOffset(int x, int y) {
    return static_cast<std::size_t>((y - 1) * ScreenColumns * 2 + (x - 1) * 2);
}

// Inline: drawing a screen stores thousands of cells.
// Stores a character and attribute at a byte offset; offsets past the buffer are dropped.
inline void StoreCell(std::size_t offset, std::uint8_t ch, std::uint8_t attr) {
    if (offset + 1 >= TextBufferBytes) return;
    Dos.TextBuffer[offset] = ch;
    Dos.TextBuffer[offset + 1] = attr;
}
// Stores only the attribute byte of the cell at a byte offset; past the buffer it is dropped.
inline void StoreAttribute(std::size_t offset, std::uint8_t attr) {
    if (offset + 1 < TextBufferBytes) Dos.TextBuffer[offset + 1] = attr;
}

inline std::uint8_t CharAt(int x, int y) { return Dos.TextBuffer[CellOffset(x, y)]; }
inline std::uint8_t AttrAt(int x, int y) { return Dos.TextBuffer[CellOffset(x, y) + 1]; }

// BIOS video service 01h sets Dos.CursorShape.
void SetBiosCursorShape(std::uint8_t startLine, std::uint8_t endLine);
bool CursorVisible();

// At start the screen is blank in 07h and the cursor has the adapter's default shape.
void ResetTextScreen();

}  // namespace platform
