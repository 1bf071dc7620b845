// Every field of lastuser.CFG and FLGPROT.CFG by a stable dotted name: where
// its bytes lie in the record or the protocol table, and its value as text.
// The scripted commands' parsing and JSON stand on it (command/field_values.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/inline_text.h"
#include "setup/config_record.h"
#include "setup/door_records.h"
#include "setup/protocol_table.h"

namespace setup {


// "colour.name", "protocol.10.download", "protocol.11".
using ConfigFieldName = platform::InlineText<24>;

struct ConfigField {
    ConfigFieldName name;
    FieldKind kind;
    ConfigFileId file;
    std::size_t offset = 0;  // in the record (lastuser.CFG fields)
    int protocol = 0;        // entry 1-11 (FLGPROT.CFG fields)
    ProtocolTextId text = ProtocolTextId::Name;
    std::size_t width = 0;   // texts: the characters the screen's field takes; hex: the bytes
    std::size_t capacity = 0;  // texts: the characters the file holds
};

inline constexpr std::size_t ConfigFieldCount = RecordFields.size() + ListedProtocolCount * ProtocolTexts.size() + 1;

// All fields in the order --show lists them: the setup screen's fields, the
// reserved bytes, then the protocols 1-10 and the eleventh record. A constant
// table: nothing is built or allocated for it at run time.
std::span<const ConfigField, ConfigFieldCount> ConfigFields();

bool ReadOnlyField(const ConfigField& field);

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

// The record's byte of a one-byte field of lastuser.CFG (a colour, the header
// length, a switch).
std::uint8_t& RecordByte(const ConfigField& field);

// The 16 text-mode colours, by number.
inline constexpr std::array<platform::InlineText<13>, 16> ColourNames = {{
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
}};

}  // namespace setup
