// The console: text output at a cursor in Dos.ConsoleAttr within an 80x25
// window, and key input. Writes land in Dos.TextBuffer; the host shows them.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_state.h"
#include "platform/dos/key_press.h"

namespace platform {

// The current text attribute, Dos.ConsoleAttr: bits 0-3 foreground, 4-6
// background, 7 blink.

// Foreground c mod 16; blink on when c >= 16; background kept.
void TextColor(std::uint8_t colour);
// Background b mod 8; foreground and blink kept.
void TextBackground(std::uint8_t colour);

// 1-based, window-relative. A position outside the window is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

// Blanks the window in Dos.ConsoleAttr and homes the cursor.
void ClrScr();
// Blanks from the cursor to the end of its line in Dos.ConsoleAttr; the cursor stays.
void ClrEol();

// BS moves left (not past column 1), CR to column 1, LF one row down, BEL rings;
// other bytes are stored at the cursor. The window wraps at its right edge and
// scrolls at its bottom.
void WriteChar(std::uint8_t ch);
void WriteText(std::string_view text);
void WriteNumber(long value);

// One key code: an ordinary key's character, or 0 and then the scan code.
std::uint8_t ReadKey();
// One key with the terminal's bytes for it, for the terminal check screen.
KeyPress ReadKeyPress();
// The terminal in a line: its type and the charset and colours chosen.
std::string DescribeTerminal();
// The keys of the screen that stands, on a line below the 80x25 screen where
// the terminal has room for one (none: no line). Not part of the text screen.
void ShowKeyLine(std::span<const std::string_view> keys);
void Delay(std::chrono::milliseconds duration);
// A delay in which only the quit keys count (Machine::WaitQuitable).
void WaitQuitable(std::chrono::milliseconds duration);

}  // namespace platform
