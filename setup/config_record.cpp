#include "setup/config_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dos/data_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"

namespace setup {

LastUserConfigRecord LastUserConfig{};
LastUserConfigRecord LastUserConfigRead{};
std::string SetupDir;
std::string ConfigPath;
platform::IoFailure ConfigReadFailure;

namespace {

constexpr std::size_t ColourBytes = 11;  // the ten colours and the header length

void ColoursToOne(RecordBytes record) { std::fill_n(record.begin(), ColourBytes, std::uint8_t{1}); }

}  // namespace

RecordBytes BytesOf(LastUserConfigRecord& record) {
    return RecordBytes(reinterpret_cast<std::uint8_t*>(&record), ConfigRecordSize);
}

void DefaultsInto(RecordBytes record) {
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    ColoursToOne(record);
}

platform::IoFailure ReadRecordFile(RecordBytes record) {
    platform::DosFile file;
    platform::Assign(file, ConfigPath);
    const std::uint8_t mode = std::exchange(platform::FileMode, platform::OpenModeReadOnly);
    platform::Reset(file);
    platform::FileMode = mode;
    if (platform::IoFailure failure = platform::TakeIoFailure(); failure.status != platform::DosStatus::Ok)
        return failure;
    platform::BlockRead(file, record);
    platform::IoFailure read = platform::TakeIoFailure();
    if (read.status != platform::DosStatus::Ok && file.atEnd) ColoursToOne(record);
    platform::Close(file);
    platform::IoCheck();
    return file.atEnd ? platform::IoFailure{} : read;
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

void SetConfigPath() { ConfigPath = SetupDir + "lastuser.CFG"; }

void ReadConfig() {
    ConfigReadFailure = ReadRecordFile(ConfigBytes());
    LastUserConfigRead = LastUserConfig;
}

bool ConfigChanged() { return std::memcmp(&LastUserConfig, &LastUserConfigRead, ConfigRecordSize) != 0; }

}  // namespace setup
