/*
 * Paints a fixed test picture into the DOS text buffer, one cell at a time, as code page 437 bytes
 * with colour attributes. DrawDemoScreen clears the buffer and then works in layers, so the order
 * of its calls matters: dividers replace parts of frames already drawn. WriteDemoRow fills the key
 * row at the end and is called again from outside for each new group of keys.
 */
#include "tests/e2e/terminal_demo_screen.h"

#include <cstdint>
#include <string>

#include "platform/dos/text_buffer.h"

namespace e2e {
namespace {

using platform::CellOffset;
using platform::StoreAttribute;
using platform::StoreCell;

struct BoxLines {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// Code page 437 codes in the order of the fields: ╔ ╗ ╚ ╝ ═ ║.
constexpr BoxLines DoubleLines{201, 187, 200, 188, 205, 186};
constexpr BoxLines SingleLines{218, 191, 192, 217, 196, 179};

// There is no clipping or wrapping: the caller must choose x and text so that they fit the row.
void WriteAt(int x, int y, std::string_view text, std::uint8_t attr) {
    for (char ch : text) StoreCell(CellOffset(x++, y), static_cast<std::uint8_t>(ch), attr);
}

// A box with its inside blanked, and the DOS shadow: two columns to the right
// and one row below turn dark grey on black and keep their characters.
void DrawBox(int left, int top, int right, int bottom, const BoxLines& lines, std::uint8_t attr) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            std::uint8_t ch = ' ';
            bool edgeRow = y == top || y == bottom;
            bool edgeColumn = x == left || x == right;
            if (edgeRow && edgeColumn) {
                ch = y == top ? (x == left ? lines.topLeft : lines.topRight)
                              : (x == left ? lines.bottomLeft : lines.bottomRight);
            } else if (edgeRow) {
                ch = lines.horizontal;
            } else if (edgeColumn) {
                ch = lines.vertical;
            }
            StoreCell(CellOffset(x, y), ch, attr);
        }
    }
    // Only attributes are stored, which keeps the characters. For the box 2,2 to 31,9 this loop
    // darkens columns 32-33 on rows 3-10, and the next one columns 4-31 on row 10.
    for (int y = top + 1; y <= bottom + 1; ++y)
        for (int x = right + 1; x <= right + 2; ++x) StoreAttribute(CellOffset(x, y), 0x08);
    for (int x = left + 2; x <= right; ++x) StoreAttribute(CellOffset(x, bottom + 1), 0x08);
}

constexpr char HexDigit(int value) { return "0123456789ABCDEF"[value]; }

}  // namespace

// Fills the full width: blanks wipe a longer earlier text, and what exceeds the row is dropped.
void WriteDemoRow(int y, std::string_view text) {
    for (int x = 1; x <= platform::ScreenColumns; ++x) {
        std::size_t i = static_cast<std::size_t>(x - 1);
        StoreCell(CellOffset(x, y), i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ', 0x07);
    }
}

void DrawDemoScreen() {
    platform::ResetTextScreen();
    WriteAt(2, 1, "terminal demo: Esc ends", 0x0F);

    DrawBox(2, 2, 31, 9, DoubleLines, 0x1F);
    WriteAt(4, 4, "double lines", 0x1F);
    DrawBox(38, 2, 67, 9, SingleLines, 0x4E);
    WriteAt(40, 4, "single lines", 0x4E);
    // A divider with its tee pieces and a crossing.
    for (int x = 39; x <= 66; ++x) StoreCell(CellOffset(x, 6), 196, 0x4E);
    // The tees ├ and ┤ overwrite the box's side lines, so they must come after DrawBox.
    StoreCell(CellOffset(38, 6), 195, 0x4E);
    StoreCell(CellOffset(67, 6), 180, 0x4E);
    StoreCell(CellOffset(52, 6), 197, 0x4E);
    // Text under the shadows, so that it shows their characters kept.
    WriteAt(4, 10, "under the shadow", 0x1E);
    WriteAt(68, 5, "ab", 0x2F);

    // Every attribute 00h-7Fh: the foreground's digit, then a full block.
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            // Background 4 and foreground 14 give 4Eh, shown at columns 44-45 of row 16.
            // Backgrounds stop at 7 because bit 7 means blinking.
            auto attr = static_cast<std::uint8_t>(bg << 4 | fg);
            StoreCell(CellOffset(2 + fg * 3, 12 + bg), static_cast<std::uint8_t>(HexDigit(fg)), attr);
            StoreCell(CellOffset(3 + fg * 3, 12 + bg), 219, attr);
        }
    }

    WriteAt(2, BlinkRow, "blink:", 0x07);
    // 8Eh is 0Eh with the blink bit: yellow on black. CFh is white on red, blinking.
    StoreCell(CellOffset(BlinkColumn, BlinkRow), 'B', 0x8E);
    StoreCell(CellOffset(BlinkColumn + 1, BlinkRow), 'b', 0xCF);

    for (int byte = 0; byte < 256; ++byte) {
        // 64 glyphs to a row: byte 200 lands in the fourth row, labelled 192, at offset 8.
        int row = GlyphRow + byte / 64;
        if (byte % 64 == 0) WriteAt(2, row, std::to_string(byte) + ":", 0x07);
        StoreCell(CellOffset(GlyphColumn + byte % 64, row), static_cast<std::uint8_t>(byte), 0x07);
    }

    // Group 0 stands until the first Enter in terminal_demo brings "#1:".
    WriteDemoRow(KeyRow, "#0:");
}

}  // namespace e2e
