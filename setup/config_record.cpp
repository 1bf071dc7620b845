/*
 * Fills and reads the single configuration record in Program, mostly by way of its raw bytes and
 * the RecordFields table. The defaults go in first and the file's bytes are laid over them, so
 * SetConfigDefaults and SetConfigPath have to run before ReadConfig. Both the defaults and a read
 * end by copying the record to its read copy, against which a save later tells what this run
 * changed.
 */
#include "setup/config_record.h"

#include <algorithm>

#include "platform/dos/data_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/files/door_directory.h"

namespace setup {

namespace {

// The field's value of a new file in its bytes: a number little-endian, the rest of its bytes 0.
void PutNewValue(const RecordField& field, std::span<std::uint8_t> record) {
    const auto bits = static_cast<std::uint16_t>(field.newFileValue);
    // Past the two bytes of bits a plain 0 is stored: the reserved field is nine bytes wide, and
    // from i = 4 the shift would reach the width of an int, which is undefined.
    for (std::size_t i = 0; i < field.width; ++i)
        record[field.offset + i] = i < sizeof bits ? static_cast<std::uint8_t>(bits >> (8 * i)) : std::uint8_t{0};
}

}  // namespace

void ColoursToOne(std::span<std::uint8_t> record) {
    for (const RecordField& field : RecordFields)
        if (field.kind == FieldKind::Colour || field.kind == FieldKind::HeaderLength) PutNewValue(field, record);
}

void DefaultsInto(std::span<std::uint8_t> record) {
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    for (const RecordField& field : RecordFields) PutNewValue(field, record);
}

RecordBytes ConfigBytes() { return BytesOf(Program.LastUserConfig); }

std::int16_t PromptColumn() {
    auto low = Program.LastUserConfig.PromptColumnBytes[0];
    auto high = Program.LastUserConfig.PromptColumnBytes[1];
    // The stored bytes 0xFE 0xFF join to 0xFFFE, which the last cast turns into -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void SetPromptColumn(std::int16_t column) {
    auto bits = static_cast<std::uint16_t>(column);
    Program.LastUserConfig.PromptColumnBytes[0] = static_cast<std::uint8_t>(bits & 0xFF);
    Program.LastUserConfig.PromptColumnBytes[1] = static_cast<std::uint8_t>(bits >> 8);
}

void SetConfigDefaults() {
    DefaultsInto(ConfigBytes());
    Program.LastUserConfigRead = Program.LastUserConfig;
}

void GetSetupDir() { Program.SetupDir = platform::DataDirectory(); }

void SetConfigPath() { Program.ConfigFileName = platform::FindDoorFile(std::string(ConfigFileText)); }

void ReadConfig() {
    Program.ConfigReadFailure = ReadDoorFile(Program.ConfigFileName, ConfigBytes(), ColoursToOne);
    Program.LastUserConfigRead = Program.LastUserConfig;
}

}  // namespace setup
