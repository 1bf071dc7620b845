/*
 * Draws by storing characters and attributes straight into the text buffer, without moving the
 * cursor. Two colour states are in play: cells put one at a time take the console's attribute,
 * while clearing the screen takes the toolkit's own. Cell writes and shadows share one address
 * calculation, which is also where cells outside the buffer are dropped.
 */
#include "screen/video_output.h"

#include "platform/dos/console.h"
#include "platform/dos/counted_text.h"
#include "platform/dos/text_buffer.h"

namespace screen {

namespace {

constexpr std::uint8_t ShadowAttr = 0x08;
constexpr std::uint8_t HorizontalLine = 205;  // ═
constexpr std::uint8_t VerticalLine = 179;    // │
constexpr std::uint8_t TopLeft = 213;         // ╒
constexpr std::uint8_t TopRight = 184;        // ╕
constexpr std::uint8_t BottomLeft = 212;      // ╘
constexpr std::uint8_t BottomRight = 190;     // ╛

// Byte offset of a cell as the adapter computes it; out of the screen gives -1.
long CellAddress(int x, int y) {
    // Two bytes per cell, and x is not checked by itself: (81, 3) gives 320 + 160 = 480, the same
    // as (1, 4). Row 26 starts at 4000, just past the buffer, and is dropped.
    long offset = static_cast<long>(y - 1) * platform::ScreenColumns * 2 + static_cast<long>(x - 1) * 2;
    if (offset < 0 || offset >= static_cast<long>(platform::TextBufferBytes)) return -1;
    return offset;
}

void ShadeCell(int x, int y) {
    long offset = CellAddress(x, y);
    if (offset >= 0) platform::StoreAttribute(static_cast<std::size_t>(offset), ShadowAttr);
}

}  // namespace

void InitScreenToolkit() { Screen.ScreenAttr = 0; }

void PutCell(int x, int y, std::uint8_t ch) {
    long offset = CellAddress(x, y);
    if (offset >= 0) platform::StoreCell(static_cast<std::size_t>(offset), ch, platform::Dos.ConsoleAttr);
}

void WriteAt(int x, int y, std::string_view s) {
    // The column wraps at 256: from x = 250, character 6 gets column 0, which is the last cell of
    // the row above.
    for (std::size_t i = 0; i < s.size(); ++i)
        PutCell(static_cast<int>((static_cast<std::size_t>(x) + i) % 256), y, static_cast<std::uint8_t>(s[i]));
}

void ClearScreen(std::uint8_t ch) {
    for (std::size_t offset = 0; offset < platform::TextBufferBytes; offset += 2)
        platform::StoreCell(offset, ch, Screen.ScreenAttr);
}

void SetColors(std::uint8_t fg, std::uint8_t bg) {
    if (fg < 16) {
        Screen.ScreenAttr = static_cast<std::uint8_t>(fg + 16 * bg);
    } else {
        // Bit 7 is the blink bit: 20 on 1 gives 4 + 16 + 128 = 148, or 94h.
        Screen.ScreenAttr = static_cast<std::uint8_t>(fg - 16 + 16 * bg + 128);
    }
}

void ShadowBox(int x1, int y1, int x2, int y2) {
    for (int x = x1 + 1; x <= x2 - 1; ++x) {
        PutCell(x, y1, HorizontalLine);
        PutCell(x, y2, HorizontalLine);
    }
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        PutCell(x1, y, VerticalLine);
        PutCell(x2, y, VerticalLine);
    }
    PutCell(x1, y1, TopLeft);
    PutCell(x2, y1, TopRight);
    PutCell(x1, y2, BottomLeft);
    PutCell(x2, y2, BottomRight);
    for (int y = y1 + 1; y <= y2 - 1; ++y)
        for (int x = x1 + 1; x <= x2 - 1; ++x) PutCell(x, y, ' ');
    // The side shadow starts one row below the top edge and the bottom one two columns in. They
    // overlap at the corner, which is harmless because shading sets the same attribute again.
    for (int x = x2 + 1; x <= x2 + 2; ++x)
        for (int y = y1 + 1; y <= y2 + 1; ++y) ShadeCell(x, y);
    for (int x = x1 + 2; x <= x2 + 2; ++x) ShadeCell(x, y2 + 1);
}

std::string FillText(int count, char ch) {
    // Must come before the cast, which would turn a negative count into a huge size.
    if (count <= 0) return std::string();
    return std::string(static_cast<std::size_t>(count > 255 ? 255 : count), ch);
}

std::string NumText(std::int32_t n) { return platform::DecimalText(n); }

void ConsoleColours(std::uint8_t fg, std::uint8_t bg) {
    platform::TextColor(fg);
    platform::TextBackground(bg);
}

// BIOS set-cursor-shape: bit 5 of the start line switches the cursor off.
void CursorOff() { platform::SetBiosCursorShape(0x20, 0x00); }
// 1Fh leaves bit 5 clear, so the cursor shows.
void CursorOn() { platform::SetBiosCursorShape(0x1F, 0x0D); }

}  // namespace screen
