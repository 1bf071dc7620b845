#include "setup/config_record.h"

#include <algorithm>

#include "platform/dos/data_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/dos/start_state.h"
#include "platform/files/door_directory.h"

namespace setup {

LastUserConfigRecord LastUserConfig{};
LastUserConfigRecord LastUserConfigRead{};
std::string SetupDir;
platform::FileName ConfigFileName;
platform::IoFailure ConfigReadFailure;

[[maybe_unused]] const bool resetAtStart = platform::ResetAtEachStart([] {
    LastUserConfig = {};
    LastUserConfigRead = {};
    SetupDir.clear();
    ConfigFileName = {};
    ConfigReadFailure = {};
});

namespace {

// The field's value of a new file in its bytes: a number little-endian, the rest of its bytes 0.
void PutNewValue(const RecordField& field, std::span<std::uint8_t> record) {
    const auto bits = static_cast<std::uint16_t>(field.newFileValue);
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

RecordBytes ConfigBytes() { return BytesOf(LastUserConfig); }

std::int16_t PromptColumn() {
    auto low = LastUserConfig.PromptColumnBytes[0];
    auto high = LastUserConfig.PromptColumnBytes[1];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void SetPromptColumn(std::int16_t column) {
    auto bits = static_cast<std::uint16_t>(column);
    LastUserConfig.PromptColumnBytes[0] = static_cast<std::uint8_t>(bits & 0xFF);
    LastUserConfig.PromptColumnBytes[1] = static_cast<std::uint8_t>(bits >> 8);
}

void SetConfigDefaults() {
    DefaultsInto(ConfigBytes());
    LastUserConfigRead = LastUserConfig;
}

void GetSetupDir() { SetupDir = platform::DataDirectory(); }

void SetConfigPath() { ConfigFileName = platform::FindDoorFile("lastuser.CFG"); }

void ReadConfig() {
    ConfigReadFailure = ReadDoorFile(ConfigFileName, ConfigBytes(), ColoursToOne);
    LastUserConfigRead = LastUserConfig;
}

}  // namespace setup
