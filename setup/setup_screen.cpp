/*
 * Paints the setup screen from the configuration record in Program, in layers: patterned
 * background, title bar, field panel and key help, preview box, then labels, values and sample
 * texts over them. Later layers overwrite earlier ones, so the order of the calls matters. Labels
 * and value cells come from RecordFields, hints and sample texts from the tables here. The record
 * is only read, so a changed byte shows after the next draw.
 */
#include "setup/setup_screen.h"

#include <array>
#include <string_view>

#include "platform/dos/console.h"
#include "platform/files/inline_text.h"
#include "screen/video_output.h"
#include "setup/config_record.h"

namespace setup {

namespace {

// The literal is split before D because D is a hex digit and would otherwise be read as part of
// the \xf9 escape.
constexpr std::string_view Title = "K\xf9W\xf9" "D Roll setup-utility v1.0";
// At most 35 characters: columns 46 to 80.
constexpr std::string_view MakerNotice = "(c) 1995 Quartz Harbour Software";
static_assert(MakerNotice.size() <= 35);

// The editors' hints below each column; the fields' labels are the record's (config_record.h).
struct Hint {
    int x, y;
    std::string_view text;
};

constexpr std::array<Hint, 2> Hints = {{
    {record_layout::LeftLabel, 15, "[use UP/DOWN to change]"},
    {record_layout::RightLabel, 7, "[use Space to toggle]"},
}};

struct SampleItem {
    int x, y;
    platform::InlineText<31> text;
    std::uint8_t LastUserConfigRecord::*colour;
};

// The longest text fills InlineText<31> exactly: its 31 characters from column 6 end at column 36,
// so the number beside it starts at 37.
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
        screen::ConsoleColours(Program.LastUserConfig.*item.colour, 0);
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
    // The shadow recolours the two columns right of the box and the row below it, so the
    // background must already be there.
    screen::ShadowBox(5, 3, 75, 18);
    // Only the first 80 of these 98 characters are on the screen.
    screen::WriteAt(1, 25, screen::FillText(34, ' ') + "Press ESC to save" + screen::FillText(47, ' '));

    screen::ConsoleColours(7, 0);
    screen::ShadowBox(3, 20, 78, 23);

    screen::ConsoleColours(15, 7);
    for (const RecordField& field : RecordFields)
        if (!field.label.empty()) screen::WriteAt(field.labelCell.x, field.labelCell.y, field.label);
    for (const Hint& hint : Hints) screen::WriteAt(hint.x, hint.y, hint.text);

    // The header length's cell stays empty until its editor, the first, shows it.
    screen::ConsoleColours(0, 7);
    for (const RecordField& field : RecordFields) {
        const ScreenCell& cell = field.valueCell;
        const std::uint8_t value = ConfigBytes()[field.offset];
        if (field.kind == FieldKind::Colour) screen::WriteAt(cell.x, cell.y, screen::NumText(value));
        // A byte other than 0 or 1 gives an empty text, which leaves the panel's cells untouched.
        if (field.kind == FieldKind::Switch) screen::WriteAt(cell.x, cell.y, ToggleText(value));
        // Two characters at most, then a blank: 123 shows as "12 ", 0 as "0 ".
        if (field.kind == FieldKind::PromptColumn)
            screen::WriteAt(cell.x, cell.y, screen::NumText(PromptColumn()).substr(0, 2) + " ");
    }

    DrawSample();
}

}  // namespace setup
