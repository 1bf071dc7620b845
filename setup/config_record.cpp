#include "setup/config_record.h"

#include <algorithm>
#include "platform/dos_files.h"
#include "platform/data_directory.h"

LastUserConfigRecord LastUserConfig{};
std::string SetupDir;
std::string ConfigPath;

namespace {

constexpr std::size_t ColourBytes = 11;  // the ten colours and the header length

void ColoursToOne() { std::fill_n(ConfigBytes().begin(), ColourBytes, std::uint8_t{1}); }

}  // namespace

std::span<std::uint8_t, ConfigRecordSize> ConfigBytes() {
    return std::span<std::uint8_t, ConfigRecordSize>(reinterpret_cast<std::uint8_t*>(&LastUserConfig),
                                                     ConfigRecordSize);
}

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
    std::fill(ConfigBytes().begin(), ConfigBytes().end(), std::uint8_t{0});
    ColoursToOne();
}

void GetSetupDir() { SetupDir = platform::DataDirectory(); }

void SetConfigPath() { ConfigPath = SetupDir + "lastuser.CFG"; }

void ReadConfig() {
    platform::DosFile file;
    platform::Assign(file, ConfigPath);
    platform::Reset(file);
    if (platform::IOResult() != 0) return;
    platform::BlockRead(file, ConfigBytes());
    if (platform::IOResult() != 0) ColoursToOne();
    platform::Close(file);
    platform::IoCheck();
}

void WriteConfig() { platform::WriteFileImage(ConfigPath, ConfigBytes()); }
