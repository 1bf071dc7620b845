#include "setup/setup_screen.h"

#include <gtest/gtest.h>

#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "screen/video_output.h"
#include "setup/config_record.h"

namespace setup {

using platform::AttrAt;
using platform::CharAt;
using platform::MemoryHost;

namespace {

const std::string Shade(std::size_t n) { return std::string(n, '\xb0'); }

class SetupScreen : public ::testing::Test {
protected:
    MemoryHost host;
    void SetUp() override {
        screen::InitScreenToolkit();
        SetConfigDefaults();
    }
};

TEST_F(SetupScreen, RowsWithTheDefaults) {
    DrawSetupScreen();
    std::string title = " K\xf9W\xf9" "D Roll setup-utility v1.0";
    EXPECT_EQ(MemoryHost::RowText(1).substr(0, title.size()), title);
    EXPECT_EQ(MemoryHost::RowText(2), Shade(80));
    EXPECT_EQ(MemoryHost::RowText(3), Shade(4) + "\xd5" + std::string(69, '\xcd') + "\xb8" + Shade(5));
    EXPECT_EQ(MemoryHost::RowText(4), Shade(4) + "\xb3 " + "Length Headeransi       :" + std::string(5, ' ') +
                                          "Local logons on/off     :" + " NOPE" + std::string(8, ' ') + "\xb3" +
                                          Shade(5));
    EXPECT_EQ(MemoryHost::RowText(9).substr(36, 29), "X-Cursorpos Prompt      : 0  ");
    EXPECT_EQ(MemoryHost::RowText(5).substr(31, 3), "1  ");
    EXPECT_EQ(MemoryHost::RowText(19), Shade(80));
    EXPECT_EQ(MemoryHost::RowText(21),
              Shade(2) + "\xb3  1 Sample Q. Caller Jr Sampleton 28800 75 15:00 16:00" + std::string(20, ' ') +
                  "\xb3" + Shade(2));
    EXPECT_EQ(MemoryHost::RowText(22),
              Shade(2) + "\xb3  Total calls to Quartz Harbour :456  K\xf9W\xf9" "D Roll version 1.0" +
                  std::string(14, ' ') + "\xb3" + Shade(2));
    EXPECT_EQ(MemoryHost::RowText(25), std::string(34, ' ') + "Press ESC to save" + std::string(29, ' '));
}

TEST_F(SetupScreen, ColoursOfEachRegion) {
    DrawSetupScreen();
    struct Cell { int x, y; std::uint8_t attr; const char* what; };
    const Cell cells[] = {
        {1, 1, 0x71, "title bar"},       {80, 1, 0x71, "title bar end"},
        {1, 2, 0x07, "background"},      {5, 3, 0x71, "panel frame"},
        {40, 16, 0x71, "panel interior"}, {7, 4, 0x7F, "label"},
        {37, 9, 0x7F, "label"},           {32, 5, 0x70, "number value"},
        {63, 4, 0x70, "toggle value"},    {63, 9, 0x70, "prompt value"},
        {76, 4, 0x08, "panel shadow"},    {77, 19, 0x08, "panel shadow"},
        {7, 19, 0x08, "panel shadow"},    {6, 19, 0x07, "before the shadow"},
        {3, 20, 0x07, "preview frame"},   {79, 21, 0x08, "preview shadow"},
        {80, 24, 0x08, "preview shadow"}, {5, 24, 0x08, "preview shadow"},
        {4, 24, 0x07, "before the shadow"}, {35, 25, 0x71, "key help"},
        {80, 25, 0x71, "key help end"},
        {6, 21, 0x01, "sample number"},   {42, 22, 0x01, "sample bottom"},
    };
    for (const Cell& cell : cells)
        EXPECT_EQ(AttrAt(cell.x, cell.y), cell.attr) << cell.what << " at " << cell.x << "," << cell.y;
    EXPECT_EQ(CharAt(76, 4), 0xB0);  // still readable under the shadow
    EXPECT_FALSE(platform::CursorVisible());
}

TEST_F(SetupScreen, ValuesOnlyAFileCanBring) {
    LastUserConfig.ColorName = 0;
    LastUserConfig.ColorPlace = 18;
    LastUserConfig.MorePrompting = 2;
    SetPromptColumn(123);
    DrawSetupScreen();
    EXPECT_EQ(AttrAt(8, 21), 0x00);       // black on black
    EXPECT_EQ(AttrAt(28, 21), 0x82);      // blinking green
    EXPECT_EQ(MemoryHost::RowText(7).substr(31, 3), "18 ");
    EXPECT_EQ(MemoryHost::RowText(5).substr(62, 4), "    ");  // no text for a toggle of 2
    EXPECT_EQ(AttrAt(63, 5), 0x71);
    EXPECT_EQ(MemoryHost::RowText(9).substr(62, 3), "12 ");
}

TEST_F(SetupScreen, HeaderLengthIsLeftToTheFieldLoop) {
    LastUserConfig.HeaderAnsiLength = 9;
    DrawSetupScreen();
    EXPECT_EQ(CharAt(32, 4), ' ');
}

TEST(ToggleText, OnlyZeroAndOneHaveText) {
    EXPECT_EQ(ToggleText(1), "YEAH");
    EXPECT_EQ(ToggleText(0), "NOPE");
    EXPECT_EQ(ToggleText(2), "");
    EXPECT_EQ(ToggleText(255), "");
}

}  // namespace

}  // namespace setup
