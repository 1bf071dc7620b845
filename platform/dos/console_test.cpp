/*
 * Checks the console against a fresh MemoryHost in each test, so the cursor, the attribute and the
 * screen start from the same state. Output is read back from the text buffer by cell or by row,
 * where a row's text counts from 0 and columns count from 1. The last test looks at the host's own
 * counters instead.
 */
#include "platform/dos/console.h"

#include <gtest/gtest.h>

#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"

namespace platform {
namespace {

TEST(Console, StartsBlankInLightGreyWithTheCursorHome) {
    MemoryHost host;
    EXPECT_EQ(Dos.ConsoleAttr, 0x07);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    EXPECT_EQ(CharAt(80, 25), ' ');
    EXPECT_EQ(AttrAt(80, 25), 0x07);
}

TEST(Console, ColourOperationsKeepTheOtherParts) {
    MemoryHost host;
    struct Row { std::uint8_t start; bool foreground; std::uint8_t colour; std::uint8_t attr; };
    // Colour 20 is 16 + 4, so 0x17 becomes 0x94: blink, background kept, foreground 4. Background
    // 9 counts as 1, so 0x8E becomes 0x9E with its blink kept.
    const Row rows[] = {
        {0x07, true, 14, 0x0E}, {0x17, true, 20, 0x94}, {0x94, true, 3, 0x13},
        {0x8E, false, 9, 0x9E}, {0x0E, false, 7, 0x7E},
    };
    for (const Row& row : rows) {
        Dos.ConsoleAttr = row.start;
        if (row.foreground) TextColor(row.colour);
        else TextBackground(row.colour);
        EXPECT_EQ(Dos.ConsoleAttr, row.attr) << std::hex << int(row.start) << " " << int(row.colour);
    }
}

TEST(Console, ControlCharactersMoveTheCursor) {
    MemoryHost host;
    GotoXY(10, 5);
    // "b" lands in column 11, BS steps back onto it and "X" replaces it; BS itself erases nothing.
    WriteText("ab\bX\r");
    EXPECT_EQ(MemoryHost::RowText(5).substr(9, 2), "aX");
    EXPECT_EQ(WhereX(), 1);
    WriteText("\n");
    EXPECT_EQ(WhereY(), 6);
    EXPECT_EQ(WhereX(), 1);  // LF alone keeps the column
    WriteText("\b\a");
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(host.bells, 1);
    EXPECT_EQ(CharAt(1, 6), ' ');  // BEL is not stored
}

TEST(Console, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
    MemoryHost host;
    GotoXY(1, 1);
    WriteText("top");
    GotoXY(79, 25);
    Dos.ConsoleAttr = 0x1F;
    // "x" and "y" fill columns 79 and 80. The wrap then scrolls, moving them to row 24 and "top"
    // off the screen, and "z" starts the new row 25.
    WriteText("xyz");
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 25);
    EXPECT_EQ(MemoryHost::RowText(24).substr(78, 2), "xy");
    EXPECT_EQ(CharAt(1, 25), 'z');
    EXPECT_EQ(AttrAt(40, 25), 0x1F);  // the new row is blank in the current attribute
    EXPECT_EQ(MemoryHost::RowText(1).substr(0, 3), "   ");
}

TEST(Console, PositionsOutsideTheWindowAreIgnored) {
    MemoryHost host;
    GotoXY(5, 6);
    // One step beyond each of the four edges.
    for (auto [x, y] : {std::pair{0, 3}, {81, 3}, {3, 0}, {3, 26}}) GotoXY(x, y);
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 6);
}

TEST(Console, ClearOperations) {
    MemoryHost host;
    // Fills character and attribute bytes alike, so an untouched cell differs from a cleared one
    // in both.
    Dos.TextBuffer.fill('#');
    Dos.ConsoleAttr = 0x70;
    GotoXY(78, 3);
    ClrEol();
    // Column 77 keeps its mark; the blanks begin at the cursor's own column, 78.
    EXPECT_EQ(MemoryHost::RowText(3).substr(76), "#   ");
    EXPECT_EQ(AttrAt(80, 3), 0x70);
    EXPECT_EQ(WhereX(), 78);
    ClrScr();
    EXPECT_EQ(MemoryHost::RowText(25), std::string(80, ' '));
    EXPECT_EQ(AttrAt(1, 1), 0x70);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
}

TEST(Console, ReadKeyAndDelayPresentFirst) {
    MemoryHost host;
    host.PushKeys({0, 72});
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_EQ(ReadKey(), 72);
    Delay(std::chrono::milliseconds(1500));
    // Two keys read and one delay: each of them showed the screen once.
    EXPECT_EQ(host.presents, 3);
    EXPECT_EQ(host.totalDelay.count(), 1500);
    EXPECT_THROW(ReadKey(), KeysExhausted);
}

}  // namespace
}  // namespace platform
