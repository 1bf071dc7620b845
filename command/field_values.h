// A field's value as the scripted commands give and take it: found by its
// name in any letter case, checked and stored, offered to the shell's
// completion, written as JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/config_fields.h"

namespace command {

// A name as the table spells it: A-Z lowered.
std::string LowerCase(std::string_view text);

// The field of a name in any letter case, or nothing.
const setup::ConfigField* FindConfigField(std::string_view name);
// Names near an unknown one: those it begins, and those within two edits.
std::vector<std::string> CloseFieldNames(std::string_view name);

// The values the shell's completion offers after NAME=, each a word --set
// takes: a colour 1-15 by number and by hyphenated name ("light-blue"), a
// switch on and off; none for the other fields.
std::vector<std::string> OfferedValues(const setup::ConfigField& field);

// The value as JSON: a number, a boolean (switches), a string.
std::string FieldJson(const setup::ConfigField& field);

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
std::optional<FieldValue> ParseFieldValue(const setup::ConfigField& field, std::string_view input, std::string& reason,
                                          ValueRange range = ValueRange::Typed);
// What a field takes as the screens' editors let one type it, in the words of
// ParseFieldValue's reasons: "a number 1-15", "a text of at most 40 characters".
std::string ValuesTaken(const setup::ConfigField& field);
// Pre: the value came from ParseFieldValue for this field.
void StoreFieldValue(const setup::ConfigField& field, const FieldValue& value);

// A string as a JSON string literal.
std::string JsonString(std::string_view utf8);

}  // namespace command
