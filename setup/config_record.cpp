#include "setup/config_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dos/data_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/files/file_open.h"
#include "setup/save_merge.h"

namespace setup {

LastUserConfigRecord LastUserConfig{};
LastUserConfigRecord LastUserConfigRead{};
std::string SetupDir;
std::string ConfigPath;
platform::IoFailure ConfigReadFailure;

namespace {

constexpr std::size_t ColourBytes = 11;  // the ten colours and the header length

using RecordBytes = std::span<std::uint8_t, ConfigRecordSize>;

RecordBytes BytesOf(LastUserConfigRecord& record) {
    return RecordBytes(reinterpret_cast<std::uint8_t*>(&record), ConfigRecordSize);
}

void ColoursToOne(RecordBytes record) { std::fill_n(record.begin(), ColourBytes, std::uint8_t{1}); }

void DefaultsInto(RecordBytes record) {
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    ColoursToOne(record);
}

// The file on top of what the record holds, opened for reading only: a short
// file sets the colours to 1 again. Returns what the open or the read met,
// cleared: Ok, no such file (the record left as it is), or a failure for the
// caller to stop on.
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

bool NotThere(const platform::IoFailure& read) { return read.status == platform::DosStatus::FileNotFound; }

}  // namespace

std::span<std::uint8_t, ConfigRecordSize> ConfigBytes() { return BytesOf(LastUserConfig); }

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

// A file removed meanwhile reads as the defaults, one cut short as ReadConfig
// reads it, so the fields this run did not change are what a new run would see.
// One that cannot be read stops the save, the file left whole.
void WriteConfig() {
    LastUserConfigRecord now{};
    DefaultsInto(BytesOf(now));
    if (platform::IoFailure read = ReadRecordFile(BytesOf(now)); !NotThere(read)) platform::StopOn(read);
    MergedSave merged = MergeChanges(ConfigFileId::Record, BytesOf(LastUserConfigRead), ConfigBytes(), BytesOf(now));
    std::copy(merged.image.begin(), merged.image.end(), ConfigBytes().begin());
    platform::WriteFileImage(ConfigPath, ConfigBytes());
    LastUserConfigRead = LastUserConfig;
    // Named as found, in whatever letter case.
    std::string notice = MergeNotice(platform::WholePathOf(ConfigPath), merged);
    if (!notice.empty()) platform::NoteForTheEnd(notice);
}

}  // namespace setup
