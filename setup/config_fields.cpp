/*
 * Describes the configurable values of two files in one table, built at compile time, and turns a
 * table row into the value's text or its byte range. The table stores names, kinds and positions
 * but no values; those are read from the configuration record or the protocol table at each call.
 * Rows follow a fixed order: the record's fields, then the texts of each listed protocol, then one
 * raw protocol entry. The kind decides how a row is read and shown.
 */
#include "setup/config_fields.h"

#include <algorithm>
#include <span>

#include "platform/dos/cp437.h"
#include "platform/files/hex_digits.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"

namespace setup {

namespace {

// "protocol.N", and "protocol.N.text" for a text of entry N.
constexpr ConfigFieldName ProtocolFieldName(int entry, std::string_view text) {
    // A name must fit in 24 characters: "protocol.10." takes 12 and leaves 12 for the text's name.
    // The table is a constant, so an overrun stops the build.
    std::array<char, 24> chars{};
    std::size_t length = 0;
    auto append = [&](std::string_view part) {
        for (char c : part) chars[length++] = c;
    };
    append("protocol.");
    // Handles one or two digits, so entries up to 99: 11 becomes '1' and '1'.
    if (entry >= 10) chars[length++] = static_cast<char>('0' + entry / 10);
    chars[length++] = static_cast<char>('0' + entry % 10);
    if (!text.empty()) {
        append(".");
        append(text);
    }
    return ConfigFieldName(std::string_view(chars.data(), length));
}

// The rows must add up to ConfigFieldCount. Extra rows fail to compile, while missing ones would
// leave empty entries at the end.
constexpr std::array<ConfigField, ConfigFieldCount> BuildFields() {
    std::array<ConfigField, ConfigFieldCount> fields{};
    std::size_t at = 0;
    for (const RecordField& row : RecordFields)
        fields[at++] = {ConfigFieldName(row.name.view()), row.kind, ConfigFileId::Record, row.offset, 0,
                        ProtocolTextId::Name, row.kind == FieldKind::Hex ? row.width : 0};
    for (int n = 1; n <= static_cast<int>(ListedProtocolCount); ++n)
        for (const ProtocolText& row : ProtocolTexts)
            fields[at++] = {ProtocolFieldName(n, row.name.view()), FieldKind::ProtocolText, ConfigFileId::Protocols, 0,
                            n, row.id, static_cast<std::size_t>(row.width), row.capacity};
    // Entries are numbered from 1, so the last one has the record count as its number but starts
    // at count - 1 entries. The Name id only fills the slot, as Hex fields are read by offset and
    // width.
    constexpr int Eleventh = static_cast<int>(ProtocolRecordCount);
    fields[at++] = {ProtocolFieldName(Eleventh, ""), FieldKind::Hex, ConfigFileId::Protocols,
                    (ProtocolRecordCount - 1) * sizeof(ProtocolEntry), Eleventh, ProtocolTextId::Name,
                    sizeof(ProtocolEntry)};
    return fields;
}

constexpr std::array<ConfigField, ConfigFieldCount> Fields = BuildFields();

std::span<const std::uint8_t> HexBytes(const ConfigField& field) {
    if (field.file == ConfigFileId::Record) return std::span<const std::uint8_t>(ConfigBytes()).subspan(field.offset, field.width);
    return std::span<const std::uint8_t>(ProtocolBytes()).subspan(field.offset, field.width);
}

std::string_view StoredText(const ConfigField& field) { return TextOf(ProtocolEntryAt(field.protocol), field.text); }

std::string HexText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) text += platform::HexByte(byte, platform::HexCase::Lower);
    return text;
}

}  // namespace

std::span<const ConfigField, ConfigFieldCount> ConfigFields() { return Fields; }

bool ReadOnlyField(const ConfigField& field) { return field.kind == FieldKind::Hex; }

// The reference allows writing in place. Pass only fields of the record: a protocol text has
// offset 0 and would reach the record's first byte.
std::uint8_t& RecordByte(const ConfigField& field) { return ConfigBytes()[field.offset]; }


// The offset counts from the start of the field's own file, so it means nothing without
// field.file.
FieldBytes StoredBytes(const ConfigField& field) {
    switch (field.kind) {
    case FieldKind::Colour:
    case FieldKind::HeaderLength:
    case FieldKind::Switch: return {field.offset, 1};
    case FieldKind::PromptColumn: return {field.offset, sizeof(LastUserConfigRecord::PromptColumnBytes)};
    case FieldKind::Hex: return {field.offset, field.width};
    case FieldKind::ProtocolText: break;
    }
    // Entry 3 starts after two whole entries.
    std::size_t entry = static_cast<std::size_t>(field.protocol - 1) * sizeof(ProtocolEntry);
    for (const ProtocolText& text : ProtocolTexts)
        if (text.id == field.text) return {entry + text.offset, 1 + text.capacity};  // the length byte and the room
    // An id absent from ProtocolTexts gives an empty range.
    return {entry, 0};
}

std::string FieldText(const ConfigField& field) {
    switch (field.kind) {
    case FieldKind::Colour: {
        std::uint8_t colour = RecordByte(field);
        std::string text = std::to_string(colour);
        // A colour beyond the named ones is shown as its number alone.
        if (colour < ColourNames.size()) text += " " + std::string(ColourNames[colour]);
        return text;
    }
    case FieldKind::HeaderLength: return std::to_string(RecordByte(field));
    case FieldKind::Switch: {
        std::uint8_t value = RecordByte(field);
        // A byte other than 0 or 1 is shown as it is, so 5 reads "5" and does not pass for "on".
        return value == 1 ? "on" : value == 0 ? "off" : std::to_string(value);
    }
    case FieldKind::PromptColumn: return std::to_string(PromptColumn());
    case FieldKind::ProtocolText: return platform::Cp437ToUtf8(StoredText(field));
    case FieldKind::Hex: return HexText(HexBytes(field));
    }
    return {};
}

}  // namespace setup
