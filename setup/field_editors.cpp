#include "setup/field_editors.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/console.h"
#include "platform/dos/key_codes.h"
#include "screen/cursor_unit.h"
#include "screen/field_editor.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/config_record.h"
#include "setup/live_view.h"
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

// The prompt column's value cell, where its editor types.
constexpr ScreenCell PromptCell = RecordFieldAt(offsetof(LastUserConfigRecord, PromptColumnBytes)).valueCell;
constexpr int PromptX = PromptCell.x, PromptY = PromptCell.y;

constexpr std::string_view SupportNumber = "+1-555-0199";

// Below the screen where the terminal has a row for them: the way out first.
constexpr auto FieldLoopKeys = std::to_array<std::string_view>(
    {"F10 quit without saving", "Esc save and leave", "Enter/Tab next", "Shift-Tab back"});

// The fields the screen walks through, in the record table's order. Counted
// apart from the addresses: the sanitizers' builds do not take a comparison of
// a global's address as a constant.
constexpr std::size_t EditedFieldCount = static_cast<std::size_t>(std::count_if(
    RecordFields.begin(), RecordFields.end(), [](const RecordField& field) { return field.editor != FieldEditor::None; }));
constexpr auto Fields = [] {
    std::array<const RecordField*, EditedFieldCount> fields{};
    std::size_t count = 0;
    for (const RecordField& field : RecordFields)
        if (field.editor != FieldEditor::None) fields[count++] = &field;
    return fields;
}();
static_assert(EditedFieldCount == 15, "the screen edits fifteen fields");

// The record field of a byte edited by EditColor.
const RecordField& NumberField(std::size_t offset) {
    const RecordField& field = RecordFieldAt(offset);
    return field.editor == FieldEditor::Number ? field : *Fields.front();
}

// All eleven number values, each wiping the digits of a longer one before it.
void DrawNumberValues() {
    for (const RecordField* field : Fields)
        if (field->editor == FieldEditor::Number)
            screen::WriteAt(field->valueCell.x, field->valueCell.y,
                            screen::FitText(screen::NumText(ConfigBytes()[field->offset]), 3, ' '));
}

// A value cell as the screen's first frame shows it, so a value another
// program saved reads as a new run would show it; a switch's cell is wiped
// too, as a file's value 2 has no text.
void DrawValueCell(const RecordField& field) {
    const ScreenCell& cell = field.valueCell;
    const std::uint8_t value = ConfigBytes()[field.offset];
    switch (field.editor) {
    case FieldEditor::Number: screen::WriteAt(cell.x, cell.y, screen::FitText(screen::NumText(value), 3, ' ')); break;
    case FieldEditor::Toggle: screen::WriteAt(cell.x, cell.y, screen::FitText(ToggleText(value), 4, ' ')); break;
    case FieldEditor::TypedColumn: screen::WriteAt(cell.x, cell.y, screen::NumText(PromptColumn()).substr(0, 2) + " "); break;
    case FieldEditor::None: break;
    }
}

}  // namespace

void DrawOtherValues() {
    const std::optional<std::size_t> held = HeldField();
    screen::ConsoleColours(0, 7);
    for (const RecordField* field : Fields)
        if (held != field->offset) DrawValueCell(*field);
    DrawSample();
}

void EditColor(std::uint8_t& field) {
    const RecordField& edited = NumberField(static_cast<std::size_t>(&field - ConfigBytes().data()));
    while (true) {
        screen::ConsoleColours(0, 7);
        DrawNumberValues();
        platform::GotoXY(edited.valueCell.x, edited.valueCell.y);
        DrawSample();

        screen::CursorOn();
        screen::ReadKeyIn(ColourKeys);
        if (screen::Screen.LastKey == platform::ScanF1) screen::Screen.LastKey = KeyLeave;
        screen::CursorOff();

        if (screen::Screen.LastKey == platform::ScanDown) field = static_cast<std::uint8_t>(field - 1);
        if (screen::Screen.LastKey == platform::ScanUp) field = static_cast<std::uint8_t>(field + 1);
        if (field < edited.lowest) field = static_cast<std::uint8_t>(edited.highest);
        else if (field > edited.highest) field = static_cast<std::uint8_t>(edited.lowest);

        if (screen::Screen.LastKey == KeyLeave || screen::Screen.LastKey == KeyEsc || MovesToAnotherField(screen::Screen.LastKey)) return;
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
        if (screen::Screen.LastKey == KeySpace) value = value == 0 ? 1 : 0;
    } while (!MovesToAnotherField(screen::Screen.LastKey) && screen::Screen.LastKey != KeyEsc);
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
        screen::Screen.LastKey = platform::ReadKey();
        if (screen::Screen.LastKey >= '0' && screen::Screen.LastKey <= '9' && digits < 2) {
            if (column > HighestPromptColumn) column = HighestPromptColumn;
            column = column * 10 + (screen::Screen.LastKey - '0');
            ++digits;
            platform::WriteChar(screen::Screen.LastKey);
        } else if (screen::Screen.LastKey == KeyBackspace && digits > 0) {
            platform::WriteText("\b\xb1\b");
            if (column > HighestPromptColumn) column = HighestPromptColumn;
            column /= 10;
            --digits;
        }
        SetPromptColumn(static_cast<std::int16_t>(column));
    } while (!MovesToAnotherField(screen::Screen.LastKey) && screen::Screen.LastKey != KeyEsc);

    if (column > HighestPromptColumn) SetPromptColumn(HighestPromptColumn);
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
        const RecordField& field = *Fields[current];
        std::uint8_t& value = ConfigBytes()[field.offset];
        HoldField(field.offset);
        switch (field.editor) {
        case FieldEditor::Number: EditColor(value); break;
        case FieldEditor::Toggle: value = EditToggle(field.valueCell.x, field.valueCell.y, value); break;
        case FieldEditor::TypedColumn: EditPromptColumn(); break;
        case FieldEditor::None: break;
        }
        LetFieldGo();
        if (screen::Screen.LastKey == KeyEnter || screen::Screen.LastKey == KeyTab) current = (current + 1) % Fields.size();
        else if (screen::Screen.LastKey == ScanShiftTab) current = (current + Fields.size() - 1) % Fields.size();
    } while (screen::Screen.LastKey != KeyLeave && screen::Screen.LastKey != KeyEsc);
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
    // EditColor and EditToggle turn the cursor off after each key, so it is switched on again
    // before the program goes on.
    screen::CursorOn();
}

}  // namespace setup
