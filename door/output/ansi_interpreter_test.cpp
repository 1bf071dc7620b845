/*
 * Runs the interpreter on sequences given without their ESC and compares the cursor, the attribute
 * and the screen cells with expected values. Tables of cases cover parameter reading, colours and
 * moves; separate tests cover the clearing commands and the blink flag kept in the foreground.
 * Colours, bold, blink and the saved position live in the shared Output, so sequences within one
 * case build on one another.
 */
#include "door/output/ansi_interpreter.h"

#include <string>
#include <string_view>
#include <vector>

#include "door/output/door_output_test_fixture.h"
#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"

namespace door {

namespace {

struct ParamCase {
    std::string_view field;
    int value;
};

TEST(AnsiParamTest, ReadsTheDigitsAtTheStartOfTwoCharacters) {
    // At most two characters are read and reading stops at the first that is not a digit: "100"
    // gives 10, and ";5" gives 0 rather than 5. Only leading blanks are skipped.
    const ParamCase cases[] = {
        {"5;", 5}, {"37", 37}, {"1m", 1}, {";5", 0}, {"", 0}, {" 5", 5}, {"100", 10}, {"m", 0}, {"  ", 0}, {"99", 99},
    };
    for (const ParamCase& c : cases) EXPECT_EQ(AnsiParam(c.field), c.value) << "field \"" << c.field << "\"";
}

// Sequences are applied in order, starting from the program's start state with
// the cursor at (x, y) and ConsoleAttr 07h.
struct InterpretCase {
    std::vector<std::string_view> sequences;
    int x, y;
    int wantX, wantY;
    // The attribute the console is left with: blink in bit 7, background in bits 4 to 6, text
    // colour below.
    std::uint8_t wantAttr;
};

class InterpretAnsiTest : public DoorOutputTest {};

TEST_F(InterpretAnsiTest, ColoursAndCursorMoves) {
    // In [1;31;42m, bold comes first, so 31 stores 4 + 8 = 12 as foreground and 42 stores 2 as
    // background, giving 0x2C. ANSI numbers red 1 and blue 4 where DOS has them the other way
    // round, which is why 34;41 ends as 0x41.
    const InterpretCase cases[] = {
        // Colours; bold and blink are added after the last parameter.
        {{"[0;1;37;40m"}, 1, 1, 1, 1, 0x0F},
        {{"[1;5;37;40m"}, 1, 1, 1, 1, 0x8F},
        {{"[37;1m"}, 1, 1, 1, 1, 0x0F},
        {{"[1m"}, 1, 1, 1, 1, 0x08},
        {{"[5;37m", "[1m"}, 1, 1, 1, 1, 0x87},
        {{"[0;34;41m"}, 1, 1, 1, 1, 0x41},
        {{"[0;36;45m"}, 1, 1, 1, 1, 0x53},
        {{"[1;31;42m"}, 1, 1, 1, 1, 0x2C},
        {{"[1;31;42m", "[m"}, 1, 1, 1, 1, 0x07},
        {{"[0;33m", "[44m"}, 1, 1, 1, 1, 0x16},
        {{"[0;33;44m", "[3m"}, 1, 1, 1, 1, 0x16},
        {{"[0;33;44m", "[22m"}, 1, 1, 1, 1, 0x16},
        {{"[0;33;44m", "[4;7;8m"}, 1, 1, 1, 1, 0x16},
        // Ten separators are read; an eleventh parameter is ignored.
        {{"[0;0;0;0;0;0;0;0;0;44m"}, 1, 1, 1, 1, 0x17},
        {{"[0;0;0;0;0;0;0;0;0;0;44m"}, 1, 1, 1, 1, 0x07},
        // Up: clamped to the row itself, so reaching row 0 leaves the cursor.
        {{"[3A"}, 1, 5, 1, 2, 0x07},
        {{"[5A"}, 1, 5, 1, 5, 0x07},
        {{"[9A"}, 1, 5, 1, 5, 0x07},
        {{"[A"}, 1, 5, 1, 4, 0x07},
        {{"[0A"}, 1, 5, 1, 5, 0x07},
        {{"[100A"}, 1, 15, 1, 5, 0x07},
        {{"A"}, 3, 3, 3, 3, 0x07},
        // Down, right, left.
        {{"[B"}, 1, 24, 1, 25, 0x07},
        {{"[2B"}, 1, 24, 1, 24, 0x07},
        {{"[2C"}, 78, 1, 80, 1, 0x07},
        {{"[3C"}, 78, 1, 78, 1, 0x07},
        {{"[C"}, 78, 1, 79, 1, 0x07},
        {{"[4D"}, 5, 1, 1, 1, 0x07},
        {{"[5D"}, 5, 1, 5, 1, 0x07},
        {{"[D"}, 5, 1, 4, 1, 0x07},
        // Position: the row defaults to 1, the column only when there is no ";".
        {{"[H"}, 10, 10, 1, 1, 0x07},
        {{"[f"}, 10, 10, 1, 1, 0x07},
        {{"[5H"}, 10, 10, 1, 5, 0x07},
        {{"[5;10H"}, 1, 1, 10, 5, 0x07},
        {{"[5;10f"}, 1, 1, 10, 5, 0x07},
        {{"[;10H"}, 10, 10, 10, 1, 0x07},
        {{"[10;H"}, 3, 3, 3, 3, 0x07},
        {{"[30;1H"}, 3, 3, 3, 3, 0x07},
        {{"[5;99H"}, 3, 3, 3, 3, 0x07},
        // Save and restore; before any save the restore is ignored.
        {{"[s", "[H", "[u"}, 7, 9, 7, 9, 0x07},
        {{"[u"}, 7, 9, 7, 9, 0x07},
        // Not one of the final letters: no effect.
        {{"[?7h"}, 4, 4, 4, 4, 0x07},
        {{"[5;10X"}, 4, 4, 4, 4, 0x07},
    };
    for (const InterpretCase& c : cases) {
        // Without this, bold, colours or a saved position from one case would change the result of
        // the next.
        ResetOutputState();
        platform::GotoXY(c.x, c.y);
        std::string shown;
        for (std::string_view seq : c.sequences) {
            InterpretAnsi(seq);
            shown += std::string(seq) + " ";
        }
        EXPECT_EQ(platform::WhereX(), c.wantX) << shown << "from (" << c.x << "," << c.y << ")";
        EXPECT_EQ(platform::WhereY(), c.wantY) << shown << "from (" << c.x << "," << c.y << ")";
        EXPECT_EQ(platform::Dos.ConsoleAttr, c.wantAttr) << shown;
    }
}

TEST_F(InterpretAnsiTest, BlinkStoredInForegroundStopsBold) {
    InterpretAnsi("[5;37m");
    InterpretAnsi("[1m");
    // [5;37m stores 7 + 16 = 23. Bold adds 8 only to a foreground below 8, so the later [1m leaves
    // 23 as it is.
    EXPECT_EQ(Output.AnsiFg, 23);
}

// Stores the cells directly with attribute 07h, so the tests can tell untouched cells from those
// cleared in another attribute.
void FillScreen(char ch) {
    for (int y = 1; y <= platform::ScreenRows; ++y)
        for (int x = 1; x <= platform::ScreenColumns; ++x) platform::StoreCell(platform::CellOffset(x, y), ch, 0x07);
}

TEST_F(InterpretAnsiTest, ClearToEndOfLineInTheCurrentAttribute) {
    FillScreen('x');
    platform::Dos.ConsoleAttr = 0x1E;
    platform::GotoXY(5, 3);
    // The parameter of K is ignored: even with 2 the line is cleared only from the cursor on,
    // leaving columns 1 to 4 and blanking the other 76.
    InterpretAnsi("[2K");
    EXPECT_EQ(Cells(1, 3, 80), std::string(4, 'x') + std::string(76, ' '));
    EXPECT_EQ(platform::AttrAt(4, 3), 0x07);
    EXPECT_EQ(platform::AttrAt(5, 3), 0x1E);
    EXPECT_EQ(platform::AttrAt(80, 3), 0x1E);
    // The next row must be untouched, so the clearing stops at the end of the line.
    EXPECT_EQ(Cells(1, 4, 80), std::string(80, 'x'));
    EXPECT_EQ(platform::WhereX(), 5);
    EXPECT_EQ(platform::WhereY(), 3);
}

TEST_F(InterpretAnsiTest, EveryClearScreenParameterClearsTheWholeWindow) {
    for (std::string_view seq : {"[J", "[0J", "[1J", "[2J"}) {
        // The sequence before left the screen blank, so it is filled again; otherwise the next one
        // would pass without clearing anything.
        FillScreen('x');
        platform::Dos.ConsoleAttr = 0x1E;
        // Starting away from the corner shows that clearing also moves the cursor to (1, 1).
        platform::GotoXY(40, 12);
        InterpretAnsi(seq);
        for (int y = 1; y <= platform::ScreenRows; ++y) {
            ASSERT_EQ(Cells(1, y, 80), std::string(80, ' ')) << seq << " row " << y;
            ASSERT_EQ(platform::AttrAt(80, y), 0x1E) << seq << " row " << y;
        }
        EXPECT_EQ(platform::WhereX(), 1) << seq;
        EXPECT_EQ(platform::WhereY(), 1) << seq;
    }
}

}  // namespace

}  // namespace door
