/*
 * Drives the write functions against the in-memory console and then reads back cells, attributes,
 * cursor and current colour. DoorWrite and DoorWriteLn go through DoorOutput, which strips colour
 * codes and writes its line end in separate steps. LocalWriteLn goes through LocalOutput, which
 * keeps the codes and puts CR LF into the text before it is cut at 255 characters. The tests pin
 * down these differences, so a change to one path shows here.
 */
#include "door/output/output_pipeline.h"

#include <string>

#include "door/output/door_output_test_fixture.h"
#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"

namespace door {

namespace {

class OutputPipelineTest : public DoorOutputTest {};

TEST_F(OutputPipelineTest, DoorWriteLnShowsTheTextAndKeepsItsColours) {
    DoorWriteLn(0, 15, 0, "Hello");
    EXPECT_EQ(Cells(1, 1, 6), "Hello ");
    for (int x = 1; x <= 5; ++x) EXPECT_EQ(platform::AttrAt(x, 1), 0x0F) << x;
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 2);
    EXPECT_EQ(platform::Dos.ConsoleAttr, 0x0F);
}

// On the last row the line end scrolls, and the new row is blanked in the
// black on black that is in force while the line end is written.
TEST_F(OutputPipelineTest, LineEndIsWrittenBlackOnBlack) {
    platform::GotoXY(1, 25);
    DoorWriteLn(1, 14, 0, "Hi");
    EXPECT_EQ(Cells(1, 24, 2), "Hi");
    EXPECT_EQ(platform::AttrAt(1, 24), 0x1E);
    EXPECT_EQ(platform::AttrAt(1, 25), 0x00);
    EXPECT_EQ(platform::AttrAt(80, 25), 0x00);
    EXPECT_EQ(platform::WhereY(), 25);
    EXPECT_EQ(platform::Dos.ConsoleAttr, 0x1E);
}

TEST_F(OutputPipelineTest, DoorWriteWithAnEmptyTextChangesOnlyTheColours) {
    platform::GotoXY(7, 3);
    DoorWrite(4, 2, 1, "");
    EXPECT_EQ(platform::Dos.ConsoleAttr, 0xC2);
    EXPECT_EQ(platform::WhereX(), 7);
    EXPECT_EQ(platform::WhereY(), 3);
    EXPECT_EQ(Cells(1, 3, 80), std::string(80, ' '));
    // No character was written, so the cell under the cursor keeps 0x07 although the console now
    // holds 0xC2.
    EXPECT_EQ(platform::AttrAt(7, 3), 0x07);
}

struct CodeCase {
    std::string text;
    std::string shown;
};

TEST_F(OutputPipelineTest, DoorWriteRemovesInTextColourCodes) {
    const CodeCase cases[] = {
        {"A\v[1FB", "AB"},
        {"X\v[1", "X"},
        {"X\v[", "X"},
        {"X\v", "X\v"},
        {"\v[1F\v[07AB", "AB"},
        {"\v\v[1F[1FZ", "Z"},  // removing one code can join the next
    };
    for (const CodeCase& c : cases) {
        ResetOutputState();
        DoorWrite(0, 10, 0, c.text);
        // One cell more than the expected text is read, so a leftover character of a code would
        // show up in place of the blank.
        EXPECT_EQ(Cells(1, 1, static_cast<int>(c.shown.size()) + 1), c.shown + " ") << c.text;
        EXPECT_EQ(platform::AttrAt(1, 1), 0x0A) << c.text;
        EXPECT_EQ(platform::WhereX(), static_cast<int>(c.shown.size()) + 1) << c.text;
        EXPECT_EQ(platform::Dos.ConsoleAttr, 0x0A) << c.text;
    }
}

struct LineEndCase {
    std::size_t length;
    int wantX, wantY;
};

TEST_F(OutputPipelineTest, LocalWriteLnCutsItsLineEndAt255Characters) {
    const LineEndCase cases[] = {
        {253, 1, 5},   // CR LF
        {254, 1, 4},   // CR only
        {255, 16, 4},  // no line end
        {300, 16, 4},  // the text itself is cut at 255
    };
    for (const LineEndCase& c : cases) {
        ResetOutputState();
        // Rows hold 80 characters: 255 fill three rows (240) and 15 cells of the fourth, so the
        // cursor stands at column 16. With 254 there is room for the CR alone, which goes back to
        // column 1 of the same row.
        LocalWriteLn(0, 7, 0, std::string(c.length, 'a'));
        EXPECT_EQ(platform::WhereX(), c.wantX) << c.length;
        EXPECT_EQ(platform::WhereY(), c.wantY) << c.length;
    }
}

TEST_F(OutputPipelineTest, LocalWriteLnKeepsColourCodes) {
    LocalWriteLn(1, 15, 0, "\v[1F");
    EXPECT_EQ(Cells(1, 1, 5), "\v[1F ");
    EXPECT_EQ(platform::AttrAt(1, 1), 0x1F);
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 2);
}

TEST_F(OutputPipelineTest, ClearScreenInTheTextClearsBeforeTheRest) {
    platform::GotoXY(1, 10);
    platform::WriteText("old text");
    DoorWrite(1, 15, 0, "AB\x1b[2JCD");
    EXPECT_EQ(Cells(1, 1, 80), "CD" + std::string(78, ' '));
    for (int y = 2; y <= platform::ScreenRows; ++y) ASSERT_EQ(Cells(1, y, 80), std::string(80, ' ')) << y;
    EXPECT_EQ(platform::AttrAt(1, 1), 0x1F);
    // Nothing is written to the last cell, so its 0x1F comes from the clear, which fills with the
    // colours sent ahead of the text.
    EXPECT_EQ(platform::AttrAt(80, 25), 0x1F);
    EXPECT_EQ(platform::WhereX(), 3);
    EXPECT_EQ(platform::WhereY(), 1);
}

}  // namespace

}  // namespace door
