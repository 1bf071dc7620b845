/*
 * Draws into an in-memory text screen and reads back characters, attributes and cursor state. The
 * tests pin down the edges of the drawing code: text running past column 80 or past the last row,
 * the two separate colour states, and boxes too narrow for an interior. Whole-screen pictures
 * check the boxes, so a stray write anywhere on the screen fails the test as well. The text
 * builders need no screen and are tested without the fixture.
 */
#include "screen/video_output.h"

#include <gtest/gtest.h>

#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "platform/testing/screen_snapshot.h"

namespace screen {

using platform::AttrAt;
using platform::CharAt;
using platform::MemoryHost;

namespace {

// The test framework builds a new fixture object for each test, so every test gets its own host,
// and nothing drawn or coloured in one reaches the next. The host member is constructed before
// SetUp runs, so the toolkit is initialised on top of a fresh DOS state.
class VideoOutput : public ::testing::Test {
protected:
    MemoryHost host{ResetScreenState};
    void SetUp() override { InitScreenToolkit(); }
};

TEST_F(VideoOutput, WriteAtContinuesInTheNextRowWithoutClipping) {
    // Differs from the 07h that the untouched cells hold, so the attribute alone shows which cells
    // were written.
    platform::Dos.ConsoleAttr = 0x71;
    WriteAt(75, 3, "0123456789");
    // Columns 75 to 80 take six characters, 0 to 5; the other four go to columns 1 to 4 of row 4.
    // The index 74 counts from 0 and so means column 75.
    EXPECT_EQ(MemoryHost::RowText(3).substr(74), "012345");
    EXPECT_EQ(MemoryHost::RowText(4).substr(0, 4), "6789");
    EXPECT_EQ(AttrAt(1, 4), 0x71);
    // Column 5 is the first cell behind the text and must keep its old attribute.
    EXPECT_EQ(AttrAt(5, 4), 0x07);
    EXPECT_EQ(platform::WhereX(), 1);  // the cursor does not move
}

TEST_F(VideoOutput, WriteAtDropsCellsBeyondTheLastRow) {
    // 34 blanks, 17 characters of text and 47 stars make 98, which is 18 more than the row can
    // hold.
    std::string help = std::string(34, ' ') + "Press ESC to save" + std::string(47, '*');
    ASSERT_EQ(help.size(), 98u);
    // Fills character and attribute bytes alike with a value that the text does not contain, so a
    // character landing in rows 1 to 24 would show up in the comparison below.
    platform::Dos.TextBuffer.fill(0xEE);
    WriteAt(1, 25, help);
    EXPECT_EQ(MemoryHost::RowText(25), help.substr(0, 80));
    // Nothing of the 18 characters beyond column 80 lands anywhere else.
    for (int y = 1; y <= 24; ++y) EXPECT_EQ(MemoryHost::RowText(y), std::string(80, '\xEE')) << "row " << y;
}

TEST_F(VideoOutput, ClearScreenUsesTheToolkitColours) {
    // No SetColors has run yet, so this clears with the attribute 0 that InitScreenToolkit leaves.
    ClearScreen(176);
    EXPECT_EQ(CharAt(40, 12), 176);
    EXPECT_EQ(AttrAt(40, 12), 0x00);  // black until the first SetColors
    SetColors(7, 0);
    ClearScreen(177);
    // The bottom right cell is the last one in the buffer, so this also proves that the loop runs
    // to the end.
    EXPECT_EQ(CharAt(80, 25), 177);
    EXPECT_EQ(AttrAt(80, 25), 0x07);
}

TEST_F(VideoOutput, SetColorsTreatsForegroundsFrom16AsBlinking) {
    struct Row { std::uint8_t fg, bg, attr; };
    // The first three rows are plain fg + 16 * bg, for example 15 + 16 = 1Fh. From 16 on, 16 comes
    // off the foreground and 128 is added: 31 on 7 gives 15 + 112 + 128 = 255, or FFh.
    for (Row row : {Row{7, 0, 0x07}, Row{15, 1, 0x1F}, Row{0, 7, 0x70}, Row{20, 1, 0x94}, Row{31, 7, 0xFF}}) {
        SetColors(row.fg, row.bg);
        // The casts to int make the message show numbers, since a std::uint8_t would be streamed
        // as a character.
        EXPECT_EQ(Screen.ScreenAttr, row.attr) << int(row.fg) << "," << int(row.bg);
    }
}

// '.' the screen's 07h, 'b' the box's colours, 's' the shadow's dark grey.
platform::AttributeLegend BoxLegend(std::uint8_t box) { return {{'.', 0x07}, {'b', box}, {'s', 0x08}}; }

TEST_F(VideoOutput, ShadowBoxDrawsFrameInteriorAndShadow) {
    SetColors(7, 0);
    // Covers the screen with a visible pattern in 07h; on blanks, nobody could tell whether the
    // shadow keeps the characters beneath it.
    ClearScreen(176);
    // ShadowBox draws with the console's attribute and not with the one from SetColors, so the box
    // has to come out in 71h on a 07h background.
    platform::Dos.ConsoleAttr = 0x71;
    // The frame spans columns 5 to 75 and rows 3 to 18. Its side shadow covers columns 76 and 77
    // in rows 4 to 19, and the bottom shadow columns 7 to 77 of row 19. In the picture, the part
    // above the -- line holds the 25 rows of characters, and the part below it their attributes,
    // written with the letters of BoxLegend.
    ShadowBox(5, 3, 75, 18);
    // The shadow darkens what lies beneath it and keeps its characters.
    EXPECT_PRED_FORMAT2(platform::ScreenShows, R"(
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░╒═════════════════════════════════════════════════════════════════════╕░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░╘═════════════════════════════════════════════════════════════════════╛░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
--
................................................................................
................................................................................
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.....
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
....bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss...
......sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss...
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
)",
                        BoxLegend(0x71));
}

// With x2 = x1 + 1 and y2 = y1 + 1, the loops for edges and interior run from 11 to 10 and from 6
// to 5, so they do nothing and the four corners are the whole box.
TEST_F(VideoOutput, NarrowShadowBoxHasOnlyCorners) {
    platform::Dos.ConsoleAttr = 0x70;
    // The side shadow takes columns 12 and 13 in rows 6 and 7. The bottom shadow starts at column
    // 12 as well, so it falls entirely on cells already shaded. Nothing was cleared first, so the
    // rest of the picture is the host's starting screen, blanks in 07h.
    ShadowBox(10, 5, 11, 6);
    // The bottom shadow starts two columns in.
    EXPECT_PRED_FORMAT2(platform::ScreenShows, R"(




         ╒╕
         ╘╛



















--
................................................................................
................................................................................
................................................................................
................................................................................
.........bb.....................................................................
.........bbss...................................................................
...........ss...................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
)",
                        BoxLegend(0x70));
}

TEST(TextBuilders, FillTextAndNumText) {
    // A negative count must give the empty text and not reach the string constructor as a huge
    // size.
    EXPECT_EQ(FillText(-3, 'x'), "");
    EXPECT_EQ(FillText(0, 'x'), "");
    EXPECT_EQ(FillText(3, 'x'), "xxx");
    // 300 is held to 255, the upper limit for the length.
    EXPECT_EQ(FillText(300, ' ').size(), 255u);
    EXPECT_EQ(NumText(-42), "-42");
    EXPECT_EQ(NumText(0), "0");
    // The largest value a std::int32_t can hold.
    EXPECT_EQ(NumText(2147483647), "2147483647");
}

TEST_F(VideoOutput, CursorSwitchSetsTheBiosShape) {
    CursorOff();
    EXPECT_FALSE(platform::CursorVisible());
    // 20h is bit 5 alone, the bit that hides the cursor.
    EXPECT_EQ(platform::Dos.CursorShape.startLine, 0x20);
    CursorOn();
    EXPECT_TRUE(platform::CursorVisible());
    // Switching on must replace the start line as well as the end line, since the hiding bit sits
    // in the start line.
    EXPECT_EQ(platform::Dos.CursorShape.startLine, 0x1F);
    EXPECT_EQ(platform::Dos.CursorShape.endLine, 0x0D);
}

}  // namespace

}  // namespace screen
