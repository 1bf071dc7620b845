/*
 * Paints the whole setup screen from fixed tables of positions and the current bytes of
 * LastUserConfig. DrawSetupScreen works from back to front: background, title bar, boxes with
 * their shadows, then labels, values and the sample, because later writes replace the cells
 * beneath them. Colours are a state that the following writes use, so a ConsoleColours call and
 * the writes after it belong together.
 */
#include "setup/setup_screen.h"

#include <array>
#include <string_view>

#include "platform/dos/console.h"
#include "screen/video_output.h"
#include "setup/config_record.h"

namespace setup {

namespace {

// The literal is split after \xf9 because a hex escape takes every hex digit that follows, and D
// is one.
constexpr std::string_view Title = "K\xf9W\xf9" "D Roll setup-utility v1.0";
// At most 35 characters: columns 46 to 80.
constexpr std::string_view MakerNotice = "(c) 1995 Quartz Harbour Software";
static_assert(MakerNotice.size() <= 35);

struct Label {
    int x, y;
    std::string_view text;
};

constexpr std::array<Label, 17> Labels = {{
    {7, 4, "Length Headeransi       :"},
    {7, 5, "Color Number caller/node:"},
    {7, 6, "Color name caller       :"},
    {7, 7, "Color Place caller      :"},
    {7, 8, "Color baudrates/stats   :"},
    {7, 9, "Color Total x caller    :"},
    {7, 10, "Color login caller      :"},
    {7, 11, "Color logoff caller     :"},
    {7, 12, "Color total x called    :"},
    {7, 13, "Color number x called   :"},
    {7, 14, "Color bottom text       :"},
    {7, 15, "[use UP/DOWN to change]"},
    {37, 4, "Local logons on/off     :"},
    {37, 5, "More Prompting on/off   :"},
    {37, 6, "Use Handles on/off      :"},
    {37, 7, "[use Space to toggle]"},
    {37, 9, "X-Cursorpos Prompt      :"},
}};

struct SampleItem {
    int x, y;
    std::string_view text;
    // A pointer to the record's member, not a colour: DrawSample reads the byte at each call, so a
    // redraw shows a changed setting.
    std::uint8_t LastUserConfigRecord::*colour;
};

constexpr std::array<SampleItem, 10> SampleItems = {{
    {6, 21, "1", &LastUserConfigRecord::ColorNumber},
    {8, 21, "Sample Q. Caller Jr", &LastUserConfigRecord::ColorName},
    {28, 21, "Sampleton", &LastUserConfigRecord::ColorPlace},
    {38, 21, "28800", &LastUserConfigRecord::ColorStats},
    {44, 21, "75", &LastUserConfigRecord::ColorCallerTotal},
    {47, 21, "15:00", &LastUserConfigRecord::ColorLogin},
    {53, 21, "16:00", &LastUserConfigRecord::ColorLogoff},
    {6, 22, "Total calls to Quartz Harbour :", &LastUserConfigRecord::ColorCalledText},
    {37, 22, "456", &LastUserConfigRecord::ColorCalledNumber},
    {42, 22, "K\xf9W\xf9" "D Roll version 1.0", &LastUserConfigRecord::ColorBottom},
}};

}  // namespace

std::string ToggleText(std::uint8_t value) {
    if (value == 1) return "YEAH";
    if (value == 0) return "NOPE";
    return std::string();
}

void DrawSample() {
    for (const SampleItem& item : SampleItems) {
        screen::ConsoleColours(LastUserConfig.*item.colour, 0);
        screen::WriteAt(item.x, item.y, item.text);
    }
}

void DrawSetupScreen() {
    platform::GotoXY(1, 1);
    screen::CursorOff();

    screen::ConsoleColours(7, 0);
    screen::SetColors(7, 0);
    screen::ClearScreen(176);

    screen::ConsoleColours(1, 7);
    screen::WriteAt(1, 1, screen::FillText(80, ' '));
    screen::WriteAt(2, 1, Title);
    screen::WriteAt(46, 1, MakerNotice);

    screen::ConsoleColours(1, 7);
    screen::ShadowBox(5, 3, 75, 18);
    // Only the first 80 of these 98 characters are on the screen.
    screen::WriteAt(1, 25, screen::FillText(34, ' ') + "Press ESC to save" + screen::FillText(47, ' '));

    screen::ConsoleColours(7, 0);
    screen::ShadowBox(3, 20, 78, 23);

    screen::ConsoleColours(15, 7);
    for (const Label& label : Labels) screen::WriteAt(label.x, label.y, label.text);

    screen::ConsoleColours(0, 7);
    const std::uint8_t* colours = ConfigBytes().data();
    // Relies on the record starting with the ten colour bytes in the order of the labels: byte 0
    // goes to row 5, byte 9 to row 14. Row 4, the header length, gets no value here.
    for (int i = 0; i < 10; ++i) screen::WriteAt(32, 5 + i, screen::NumText(colours[i]));
    screen::WriteAt(63, 4, ToggleText(LastUserConfig.LocalLogons));
    screen::WriteAt(63, 5, ToggleText(LastUserConfig.MorePrompting));
    screen::WriteAt(63, 6, ToggleText(LastUserConfig.UseHandles));
    // At most two digits and a space: 0 is written as "0 ", 123 as "12 ".
    screen::WriteAt(63, 9, screen::NumText(PromptColumn()).substr(0, 2) + " ");

    DrawSample();
}

}  // namespace setup
