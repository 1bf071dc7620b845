/*
 * Draws the setup screen on a memory host and reads the result back as characters and colour
 * attributes. The fixture puts the default values in the record; a test then changes the bytes it
 * is about and calls DrawSetupScreen, in that order, since the drawing takes the values as they
 * are at the call. One test compares the whole screen, the next two look at single cells for
 * values other than the defaults, and the last calls ToggleText without a screen.
 */
#include "setup/setup_screen.h"

#include <gtest/gtest.h>

#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "platform/testing/screen_snapshot.h"
#include "screen/video_output.h"
#include "setup/config_record.h"

namespace setup {

using platform::AttrAt;
using platform::CharAt;
using platform::MemoryHost;

namespace {

// GoogleTest builds a new fixture for each test, so record bytes changed in one test are back at
// their defaults in the next.
class SetupScreen : public ::testing::Test {
protected:
    // As a member it is constructed before SetUp runs and destroyed after the test body, so the
    // toolkit and the drawing have a host throughout.
    MemoryHost host{setup::ResetSetupState};
    void SetUp() override {
        screen::InitScreenToolkit();
        SetConfigDefaults();
    }
};

// 'T' the title bar, panel and key help; '.' the background; 'L' a label; 'v' a
// value; 's' a shadow; '1' a sample item in colour 1 on black.
const platform::AttributeLegend ScreenLegend = {{'T', 0x71}, {'.', 0x07}, {'L', 0x7F},
                                                {'v', 0x70}, {'s', 0x08}, {'1', 0x01}};

// The shadows darken what lies beneath them and keep its characters.
TEST_F(SetupScreen, WholeScreenWithTheDefaults) {
    DrawSetupScreen();
    // Above the -- stand the 25 rows of text, below it one legend letter per cell. Trailing blanks
    // are left off in the text but not in the letters, where the two v of row 9 stand for the "0"
    // and the blank written after it.
    EXPECT_PRED_FORMAT2(platform::ScreenShows, R"(
 K∙W∙D Roll setup-utility v1.0               (c) 1995 Quartz Harbour Software
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░░░╒═════════════════════════════════════════════════════════════════════╕░░░░░
░░░░│ Length Headeransi       :     Local logons on/off     : NOPE        │░░░░░
░░░░│ Color Number caller/node:1    More Prompting on/off   : NOPE        │░░░░░
░░░░│ Color name caller       :1    Use Handles on/off      : NOPE        │░░░░░
░░░░│ Color Place caller      :1    [use Space to toggle]                 │░░░░░
░░░░│ Color baudrates/stats   :1                                          │░░░░░
░░░░│ Color Total x caller    :1    X-Cursorpos Prompt      : 0           │░░░░░
░░░░│ Color login caller      :1                                          │░░░░░
░░░░│ Color logoff caller     :1                                          │░░░░░
░░░░│ Color total x called    :1                                          │░░░░░
░░░░│ Color number x called   :1                                          │░░░░░
░░░░│ Color bottom text       :1                                          │░░░░░
░░░░│ [use UP/DOWN to change]                                             │░░░░░
░░░░│                                                                     │░░░░░
░░░░│                                                                     │░░░░░
░░░░╘═════════════════════════════════════════════════════════════════════╛░░░░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░░╒══════════════════════════════════════════════════════════════════════════╕░░
░░│  1 Sample Q. Caller Jr Sampleton 28800 75 15:00 16:00                    │░░
░░│  Total calls to Quartz Harbour :456  K∙W∙D Roll version 1.0              │░░
░░╘══════════════════════════════════════════════════════════════════════════╛░░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
                                  Press ESC to save
--
TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT
................................................................................
....TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT.....
....TTLLLLLLLLLLLLLLLLLLLLLLLLLTTTTTLLLLLLLLLLLLLLLLLLLLLLLLLTvvvvTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTLLLLLLLLLLLLLLLLLLLLLLLLLTvvvvTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTLLLLLLLLLLLLLLLLLLLLLLLLLTvvvvTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTLLLLLLLLLLLLLLLLLLLLLTTTTTTTTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTLLLLLLLLLLLLLLLLLLLLLLLLLTvvTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLLLvTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTLLLLLLLLLLLLLLLLLLLLLLLTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
....TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTss...
......sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss...
................................................................................
.....1.1111111111111111111.111111111.11111.11.11111.11111.....................ss
.....1111111111111111111111111111111111..1111111111111111111111...............ss
..............................................................................ss
....ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss
TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT
)",
                        ScreenLegend);
    // The picture holds text and colours but no cursor, so the cursor's state is asked for
    // separately.
    EXPECT_FALSE(platform::CursorVisible());
}

TEST_F(SetupScreen, ValuesOnlyAFileCanBring) {
    Program.LastUserConfig.ColorName = 0;
    Program.LastUserConfig.ColorPlace = 18;
    Program.LastUserConfig.MorePrompting = 2;
    SetPromptColumn(123);
    DrawSetupScreen();
    EXPECT_EQ(AttrAt(8, 21), 0x00);       // black on black
    // 18 is 16 + 2: the 16 turns into the blink bit 0x80 and the 2 stays as green, which makes
    // 0x82.
    EXPECT_EQ(AttrAt(28, 21), 0x82);      // blinking green
    // The row's text is indexed from 0 and the screen's columns count from 1, so index 31 is
    // column 32.
    EXPECT_EQ(MemoryHost::RowText(7).substr(31, 3), "18 ");
    EXPECT_EQ(MemoryHost::RowText(5).substr(62, 4), "    ");  // no text for a toggle of 2
    // 0x71 is the panel's own colour; a text written here, even one of blanks, would have left
    // 0x70.
    EXPECT_EQ(AttrAt(63, 5), 0x71);
    EXPECT_EQ(MemoryHost::RowText(9).substr(62, 3), "12 ");
}

TEST_F(SetupScreen, HeaderLengthIsLeftToTheFieldLoop) {
    // Not the blank the test expects: if DrawSetupScreen wrote this value, the digit 9 would stand
    // in column 32 of row 4.
    Program.LastUserConfig.HeaderAnsiLength = 9;
    DrawSetupScreen();
    EXPECT_EQ(CharAt(32, 4), ' ');
}

// 2 and 255, the nearest and the farthest byte beyond the pair, show that a nonzero value is not
// simply taken for on.
TEST(ToggleText, OnlyZeroAndOneHaveText) {
    EXPECT_EQ(ToggleText(1), "YEAH");
    EXPECT_EQ(ToggleText(0), "NOPE");
    EXPECT_EQ(ToggleText(2), "");
    EXPECT_EQ(ToggleText(255), "");
}

}  // namespace

}  // namespace setup
