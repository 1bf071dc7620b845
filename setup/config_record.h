// The configuration record of the last-callers door, held in its stored form,
// and its file lastuser.CFG in the door's directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/files/inline_text.h"
#include "setup/door_file_image.h"
#include "setup/door_records.h"
#include "setup/setup_state.h"

namespace setup {

inline constexpr std::size_t ConfigRecordSize = sizeof(LastUserConfigRecord);

// What a field of the door's files holds, and so how it is shown, edited and parsed.
enum class FieldKind : std::uint8_t {
    Colour,        // 1-15, shown with its name
    HeaderLength,  // 1-15
    Switch,        // on/off
    PromptColumn,  // 0-80
    ProtocolText,  // a counted text of a protocol entry, in code page 437
    Hex,           // bytes kept as they came, read-only
};

// Which editor of the setup screen takes a field: the number that Up and Down
// turn round (the colours and the header length), the switch Space turns, the
// typed column; None for bytes the screen never shows.
enum class FieldEditor : std::uint8_t { Number, Toggle, TypedColumn, None };

// The ranges the setup screen's editors keep to; a file may bring any byte.
inline constexpr int LowestNumber = 1, HighestNumber = 15;
inline constexpr int HighestPromptColumn = 80;

// A cell of the 80x25 screen, 1-based.
struct ScreenCell {
    int x = 0, y = 0;
};

// One field of lastuser.CFG: its bytes in the record, its name in the
// scripted commands and --help, how the setup screen labels, shows and edits
// it, the range its editor keeps to, and the value a new file gives it.
struct RecordField {
    platform::InlineText<21> name;   // "colour.name"
    FieldKind kind;
    std::size_t offset;      // in the record
    std::size_t width;       // its bytes
    FieldEditor editor;
    platform::InlineText<25> label;  // the screen's text before the value, empty for none
    ScreenCell labelCell;
    ScreenCell valueCell;
    int lowest, highest;     // the editor's range
    int newFileValue;        // what a new file holds
};

namespace record_layout {
// The screen's two columns of fields: labels at 7 and 37, values at 32 and 63.
inline constexpr int LeftLabel = 7, LeftValue = 32, RightLabel = 37, RightValue = 63;
constexpr RecordField Colour(std::string_view name, std::size_t offset, std::string_view label, int y) {
    return {platform::InlineText<21>(name), FieldKind::Colour, offset, 1, FieldEditor::Number,
            platform::InlineText<25>(label), {LeftLabel, y}, {LeftValue, y}, LowestNumber, HighestNumber, 1};
}
constexpr RecordField Switch(std::string_view name, std::size_t offset, std::string_view label, int y) {
    return {platform::InlineText<21>(name), FieldKind::Switch, offset, 1, FieldEditor::Toggle,
            platform::InlineText<25>(label), {RightLabel, y}, {RightValue, y}, 0, 1, 0};
}
}  // namespace record_layout

// The setup screen's fields in its order, then the bytes it never shows.
inline constexpr std::array<RecordField, 16> RecordFields = {{
    {"header.length", FieldKind::HeaderLength, offsetof(LastUserConfigRecord, HeaderAnsiLength), 1,
     FieldEditor::Number, "Length Headeransi       :", {record_layout::LeftLabel, 4}, {record_layout::LeftValue, 4},
     LowestNumber, HighestNumber, 1},
    record_layout::Colour("colour.number", offsetof(LastUserConfigRecord, ColorNumber), "Color Number caller/node:", 5),
    record_layout::Colour("colour.name", offsetof(LastUserConfigRecord, ColorName), "Color name caller       :", 6),
    record_layout::Colour("colour.place", offsetof(LastUserConfigRecord, ColorPlace), "Color Place caller      :", 7),
    record_layout::Colour("colour.stats", offsetof(LastUserConfigRecord, ColorStats), "Color baudrates/stats   :", 8),
    record_layout::Colour("colour.total-caller", offsetof(LastUserConfigRecord, ColorCallerTotal),
                          "Color Total x caller    :", 9),
    record_layout::Colour("colour.login", offsetof(LastUserConfigRecord, ColorLogin), "Color login caller      :", 10),
    record_layout::Colour("colour.logoff", offsetof(LastUserConfigRecord, ColorLogoff), "Color logoff caller     :", 11),
    record_layout::Colour("colour.total-called", offsetof(LastUserConfigRecord, ColorCalledText),
                          "Color total x called    :", 12),
    record_layout::Colour("colour.number-called", offsetof(LastUserConfigRecord, ColorCalledNumber),
                          "Color number x called   :", 13),
    record_layout::Colour("colour.bottom", offsetof(LastUserConfigRecord, ColorBottom), "Color bottom text       :", 14),
    record_layout::Switch("switch.local-logons", offsetof(LastUserConfigRecord, LocalLogons), "Local logons on/off     :", 4),
    record_layout::Switch("switch.more-prompting", offsetof(LastUserConfigRecord, MorePrompting),
                          "More Prompting on/off   :", 5),
    record_layout::Switch("switch.use-handles", offsetof(LastUserConfigRecord, UseHandles), "Use Handles on/off      :", 6),
    {"prompt.column", FieldKind::PromptColumn, offsetof(LastUserConfigRecord, PromptColumnBytes),
     sizeof(LastUserConfigRecord::PromptColumnBytes), FieldEditor::TypedColumn, "X-Cursorpos Prompt      :",
     {record_layout::RightLabel, 9}, {record_layout::RightValue, 9}, 0, HighestPromptColumn, 0},
    {"reserved", FieldKind::Hex, offsetof(LastUserConfigRecord, Reserved), sizeof(LastUserConfigRecord::Reserved),
     FieldEditor::None, {}, {}, {}, 0, 0, 0},
}};

// The table covers the record exactly.
static_assert([] {
    std::size_t bytes = 0;
    for (const RecordField& field : RecordFields) bytes += field.width;
    return bytes;
}() == ConfigRecordSize);

// The field whose bytes begin at `offset`, or the record's first.
constexpr const RecordField& RecordFieldAt(std::size_t offset) {
    for (const RecordField& field : RecordFields)
        if (field.offset == offset) return field;
    return RecordFields.front();
}

// The record, its read copy, SetupDir and ConfigFileName are Program's (setup_state.h).

using RecordBytes = std::span<std::uint8_t, ConfigRecordSize>;
RecordBytes ConfigBytes();
std::int16_t PromptColumn();
void SetPromptColumn(std::int16_t column);

// Each field's value of a new file (the colours and the header length 1,
// everything else 0), in the record and its read copy.
void SetConfigDefaults();
// The same defaults into `record` alone.
void DefaultsInto(std::span<std::uint8_t> record);
// What a lastuser.CFG cut short reads as: the bytes it held, the colours and
// the header length as in a new file again.
void ColoursToOne(std::span<std::uint8_t> record);
void GetSetupDir();
// The record's file in the door's directory, as the door names it.
inline constexpr std::string_view ConfigFileText = "lastuser.CFG";
// Names Program.ConfigFileName and finds its entry in any letter case.
void SetConfigPath();
// Fills the record and its read copy from Program.ConfigFileName on top of the defaults;
// never stops. Only a missing file leaves the defaults as what is there.
void ReadConfig();
// What it met and cleared is kept in Program.ConfigReadFailure.
}  // namespace setup
