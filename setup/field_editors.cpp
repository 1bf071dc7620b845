#include "setup/field_editors.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "platform/dos/console.h"
#include "platform/dos/key_codes.h"
#include "screen/cursor_unit.h"
#include "screen/field_editor.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/config_record.h"
#include "setup/setup_screen.h"

namespace setup {

namespace {

using platform::KeyEnter, platform::KeyEsc, platform::KeySpace, platform::KeyBackspace;
using platform::KeyTab, platform::ScanShiftTab;
// F1 leaves the fields with the code it leaves EditField with.
constexpr std::uint8_t KeyLeave = screen::FieldF1;

// Tab and Shift-Tab (0 15) go to the next and the previous field. The DOS
// screen ignored them; like h and p, Ctrl-O (15) acts as the second code alone.
constexpr screen::KeySet ColourKeys = screen::MakeKeySet(
    {KeyEnter, KeyEsc, platform::ScanF1, platform::ScanUp, platform::ScanDown, KeyTab, ScanShiftTab});
constexpr screen::KeySet ToggleKeys = screen::MakeKeySet({KeyEnter, KeyEsc, KeySpace, KeyTab, ScanShiftTab});

bool MovesToAnotherField(std::uint8_t key) { return key == KeyEnter || key == KeyTab || key == ScanShiftTab; }

constexpr int NumberColumn = 32;
constexpr int PromptX = 63, PromptY = 9;
constexpr std::size_t HeaderLengthOffset = 10;

constexpr std::string_view SupportNumber = "+1-555-0199";

// Below the screen where the terminal has a row for them: the way out first.
constexpr auto FieldLoopKeys = std::to_array<std::string_view>(
    {"F10 quit without saving", "Esc save and leave", "Enter/Tab next", "Shift-Tab back"});

enum class Editor : std::uint8_t { Colour, Toggle, PromptColumn };

struct Field {
    Editor editor;
    std::size_t offset;  // in the record
    int x, y;            // value cell
};

constexpr std::array<Field, 15> Fields = {{
    {Editor::Colour, HeaderLengthOffset, NumberColumn, 4},
    {Editor::Colour, 0, NumberColumn, 5},
    {Editor::Colour, 1, NumberColumn, 6},
    {Editor::Colour, 2, NumberColumn, 7},
    {Editor::Colour, 3, NumberColumn, 8},
    {Editor::Colour, 4, NumberColumn, 9},
    {Editor::Colour, 5, NumberColumn, 10},
    {Editor::Colour, 6, NumberColumn, 11},
    {Editor::Colour, 7, NumberColumn, 12},
    {Editor::Colour, 8, NumberColumn, 13},
    {Editor::Colour, 9, NumberColumn, 14},
    {Editor::Toggle, 20, 63, 4},
    {Editor::Toggle, 21, 63, 5},
    {Editor::Toggle, 22, 63, 6},
    {Editor::PromptColumn, 23, PromptX, PromptY},
}};

// The value cell of a record byte edited by EditColor.
const Field& NumberField(std::size_t offset) {
    for (const Field& field : Fields)
        if (field.editor == Editor::Colour && field.offset == offset) return field;
    return Fields.front();
}

// All eleven number values, each wiping the digits of a longer one before it.
void DrawNumberValues() {
    for (const Field& field : Fields)
        if (field.editor == Editor::Colour)
            screen::WriteAt(field.x, field.y, screen::FitText(screen::NumText(ConfigBytes()[field.offset]), 3, ' '));
}

}  // namespace

void EditColor(std::uint8_t& field) {
    const Field& cell = NumberField(static_cast<std::size_t>(&field - ConfigBytes().data()));
    while (true) {
        screen::ConsoleColours(0, 7);
        DrawNumberValues();
        platform::GotoXY(cell.x, cell.y);
        DrawSample();

        screen::CursorOn();
        screen::ReadKeyIn(ColourKeys);
        if (screen::LastKey == platform::ScanF1) screen::LastKey = KeyLeave;
        screen::CursorOff();

        if (screen::LastKey == platform::ScanDown) field = static_cast<std::uint8_t>(field - 1);
        if (screen::LastKey == platform::ScanUp) field = static_cast<std::uint8_t>(field + 1);
        if (field == 0) field = 15;
        else if (field >= 16) field = 1;

        if (screen::LastKey == KeyLeave || screen::LastKey == KeyEsc || MovesToAnotherField(screen::LastKey)) return;
    }
}

std::uint8_t EditToggle(int x, int y, std::uint8_t value) {
    platform::GotoXY(x, y);
    do {
        screen::WriteAt(x, y, ToggleText(value));
        platform::GotoXY(x, y);
        screen::CursorOn();
        screen::ReadKeyIn(ToggleKeys);
        screen::CursorOff();
        if (screen::LastKey == KeySpace) value = value == 0 ? 1 : 0;
    } while (!MovesToAnotherField(screen::LastKey) && screen::LastKey != KeyEsc);
    return value;
}

void EditPromptColumn() {
    platform::GotoXY(PromptX, PromptY);
    platform::WriteText("\xb1\xb1 ");
    screen::ApplyStoredCursor();
    platform::GotoXY(PromptX, PromptY);
    std::string shown = screen::NumText(PromptColumn());
    platform::WriteText(shown);

    int column = PromptColumn();
    auto digits = shown.size();
    // A 0 is no typed digit: the cursor stands on it and the first digit replaces it.
    if (column == 0) {
        digits = 0;
        platform::GotoXY(PromptX, PromptY);
    }
    do {
        screen::LastKey = platform::ReadKey();
        if (screen::LastKey >= '0' && screen::LastKey <= '9' && digits < 2) {
            if (column > 80) column = 80;
            column = column * 10 + (screen::LastKey - '0');
            ++digits;
            platform::WriteChar(screen::LastKey);
        } else if (screen::LastKey == KeyBackspace && digits > 0) {
            platform::WriteText("\b\xb1\b");
            if (column > 80) column = 80;
            column /= 10;
            --digits;
        }
        SetPromptColumn(static_cast<std::int16_t>(column));
    } while (!MovesToAnotherField(screen::LastKey) && screen::LastKey != KeyEsc);

    if (column > 80) SetPromptColumn(80);
    // The value saved, over every cell the editor wrote, so no digit or place is left behind.
    platform::GotoXY(PromptX, PromptY);
    const auto cells = static_cast<std::uint8_t>(std::max<std::size_t>(3, shown.size()));
    platform::WriteText(screen::FitText(screen::NumText(PromptColumn()), cells, ' '));
}

void RunFieldLoop() {
    platform::ShowKeyLine(FieldLoopKeys);
    std::size_t current = 0;
    do {
        screen::ConsoleColours(0, 7);
        const Field& field = Fields[current];
        std::uint8_t& value = ConfigBytes()[field.offset];
        switch (field.editor) {
        case Editor::Colour: EditColor(value); break;
        case Editor::Toggle: value = EditToggle(field.x, field.y, value); break;
        case Editor::PromptColumn: EditPromptColumn(); break;
        }
        if (screen::LastKey == KeyEnter || screen::LastKey == KeyTab) current = (current + 1) % Fields.size();
        else if (screen::LastKey == ScanShiftTab) current = (current + Fields.size() - 1) % Fields.size();
    } while (screen::LastKey != KeyLeave && screen::LastKey != KeyEsc);
    platform::ShowKeyLine({});
}

void ShowExitScreen() {
    platform::ClrScr();
    platform::TextColor(11);
    const std::string lines[] = {
        "\xfe Thanx for using...",
        "",
        "\xfe Dial " + std::string(SupportNumber) + " for support (\"Quartz Harbour\")",
        "\xfe This bbs is online from 20:30 until 07:00",
        "  PLEASE REPORT ANY ERRORS AT THAT BBS!!",
        "",
    };
    for (const std::string& line : lines) {
        platform::WriteText(line);
        platform::WriteText("\r\n");
    }
    platform::Delay(std::chrono::milliseconds(1500));
    screen::CursorOn();
}

}  // namespace setup
