/*
 * Keeps a cursor and an attribute in Dos and turns written bytes into cells of Dos.TextBuffer.
 * Text goes through WriteChar one byte at a time, and both LF and the wrap at the right edge end
 * in LineFeed, which scrolls on the bottom row. Keys, the bell, the key line and delays are passed
 * to the current machine.
 */
#include "platform/dos/console.h"

#include <string>

#include "platform/dos/machine.h"
#include "platform/dos/text_buffer.h"

namespace platform {

namespace {

void ScrollWindowUp() {
    constexpr std::size_t rowBytes = ScreenColumns * 2;
    // Copying front to back is right for overlapping rows: each source byte lies one row ahead and
    // has not been overwritten yet.
    for (std::size_t i = 0; i + rowBytes < TextBufferBytes; ++i) Dos.TextBuffer[i] = Dos.TextBuffer[i + rowBytes];
    for (int x = 1; x <= ScreenColumns; ++x) StoreCell(CellOffset(x, ScreenRows), ' ', Dos.ConsoleAttr);
}

void LineFeed() {
    if (Dos.cursorY < ScreenRows) {
        ++Dos.cursorY;
    } else {
        ScrollWindowUp();
    }
}

}  // namespace

void TextColor(std::uint8_t colour) {
    // 0x70 drops the old blink too, so a colour below 16 turns it off: 0x94 with 3 gives 0x13.
    Dos.ConsoleAttr = static_cast<std::uint8_t>((Dos.ConsoleAttr & 0x70) | (colour & 0x0F) | (colour >= 16 ? 0x80 : 0));
}

void TextBackground(std::uint8_t colour) {
    Dos.ConsoleAttr = static_cast<std::uint8_t>((Dos.ConsoleAttr & 0x8F) | ((colour & 0x07) << 4));
}

void GotoXY(int x, int y) {
    // Keeps the cursor on the screen, which the cell offsets computed from it rely on.
    if (x < 1 || x > ScreenColumns || y < 1 || y > ScreenRows) return;
    Dos.cursorX = x;
    Dos.cursorY = y;
}

int WhereX() { return Dos.cursorX; }
int WhereY() { return Dos.cursorY; }

void ClrScr() {
    for (int y = 1; y <= ScreenRows; ++y)
        for (int x = 1; x <= ScreenColumns; ++x) StoreCell(CellOffset(x, y), ' ', Dos.ConsoleAttr);
    Dos.cursorX = 1;
    Dos.cursorY = 1;
}

void ClrEol() {
    for (int x = Dos.cursorX; x <= ScreenColumns; ++x) StoreCell(CellOffset(x, Dos.cursorY), ' ', Dos.ConsoleAttr);
}

void WriteChar(std::uint8_t ch) {
    switch (ch) {
    case 7:
        CurrentMachine().Bell();
        return;
    case 8:
        if (Dos.cursorX > 1) --Dos.cursorX;
        return;
    case 10:
        LineFeed();
        return;
    case 13:
        Dos.cursorX = 1;
        return;
    default:
        StoreCell(CellOffset(Dos.cursorX, Dos.cursorY), ch, Dos.ConsoleAttr);
        // The wrap comes right after column 80 is stored, not before the next character, so
        // filling the last cell of the bottom row scrolls at once.
        if (++Dos.cursorX > ScreenColumns) {
            Dos.cursorX = 1;
            LineFeed();
        }
    }
}

void WriteText(std::string_view text) {
    for (char ch : text) WriteChar(static_cast<std::uint8_t>(ch));
}

void WriteNumber(long value) { WriteText(std::to_string(value)); }

std::uint8_t ReadKey() { return CurrentMachine().ReadKeyCode(); }

KeyPress ReadKeyPress() { return CurrentMachine().ReadKeyPress(); }

std::string DescribeTerminal() { return CurrentMachine().Describe(); }

void ShowKeyLine(std::span<const std::string_view> keys) { CurrentMachine().ShowKeyLine(keys); }

void Delay(std::chrono::milliseconds duration) { CurrentMachine().Delay(duration); }

void WaitQuitable(std::chrono::milliseconds duration) { CurrentMachine().WaitQuitable(duration); }

}  // namespace platform
