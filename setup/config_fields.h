// Every field of lastuser.CFG and FLGPROT.CFG by a stable dotted name, for the
// scripted commands: the name table, and each value read from, checked for
// and stored into the record and the protocol table the screens edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

enum class FieldKind : std::uint8_t {
    Colour,        // 1-15, shown with its name
    HeaderLength,  // 1-15
    Switch,        // on/off
    PromptColumn,  // 0-80
    ProtocolText,  // a counted text of a protocol entry, in code page 437
    Hex,           // bytes kept as they came, read-only
};

enum class ConfigFileId : std::uint8_t { Record, Protocols };  // lastuser.CFG, FLGPROT.CFG

enum class ProtocolTextId : std::uint8_t { Name, Download, Upload };

struct ConfigField {
    std::string name;
    FieldKind kind;
    ConfigFileId file;
    std::size_t offset = 0;  // in the record (lastuser.CFG fields)
    int protocol = 0;        // entry 1-11 (FLGPROT.CFG fields)
    ProtocolTextId text = ProtocolTextId::Name;
    std::size_t width = 0;   // texts: the characters the screen's field takes; hex: the bytes
    std::size_t capacity = 0;  // texts: the characters the file holds
};

// All fields in the order --show lists them: the setup screen's fields, the
// reserved bytes, then the protocols 1-10 and the eleventh record.
const std::vector<ConfigField>& ConfigFields();
// The field of a name in any letter case, or nothing.
const ConfigField* FindConfigField(std::string_view name);
// Names near an unknown one: those it begins, and those within two edits.
std::vector<std::string> CloseFieldNames(std::string_view name);

bool ReadOnlyField(const ConfigField& field);

// The values the shell's completion offers after NAME=, each a word --set
// takes: a colour 1-15 by number and by hyphenated name ("light-blue"), a
// switch on and off; none for the other fields.
std::vector<std::string> OfferedValues(const ConfigField& field);

// Where a field lies in its file's image: a protocol text with its whole room,
// the bytes behind its characters too. The fields of a file cover it exactly.
struct FieldBytes {
    std::size_t offset;
    std::size_t size;
};
FieldBytes StoredBytes(const ConfigField& field);

// The value as --show prints it: "14 yellow", "on", a text as UTF-8, bytes in
// hex; a value only a file can bring ("200", a switch of 2) as its number.
std::string FieldText(const ConfigField& field);
// The value as JSON: a number, a boolean (switches), a string.
std::string FieldJson(const ConfigField& field);

// A checked value, ready to store: a number, or code page 437 characters.
struct FieldValue {
    int number = 0;
    std::string text;
};
// The values taken: those the screens' editors let one type, or every value the
// file can hold as --show --json shows it (a colour 0, a switch 2, a prompt
// column 300, a text filling the file's room or holding the glyphs of 1-31).
enum class ValueRange : std::uint8_t { Typed, File };
// Checks the text given for a field; on refusal returns nothing and `reason`
// says what the field takes.
std::optional<FieldValue> ParseFieldValue(const ConfigField& field, std::string_view input, std::string& reason,
                                          ValueRange range = ValueRange::Typed);
// Pre: the value came from ParseFieldValue for this field.
void StoreFieldValue(const ConfigField& field, const FieldValue& value);

// A string as a JSON string literal.
std::string JsonString(std::string_view utf8);

}  // namespace setup
