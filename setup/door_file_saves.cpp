#include "setup/door_file_saves.h"

#include <algorithm>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/files/file_open.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"
#include "setup/save_merge.h"

namespace setup {

namespace {

bool NotThere(const platform::IoFailure& read) { return read.status == platform::DosStatus::FileNotFound; }

}  // namespace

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

void SaveProtocols() {
    ProtocolRecords now{};
    // Missing or short at this moment, it counts as zeros; unreadable, it stops the save, left whole.
    if (platform::IoFailure read = ReadProtocolFile(BytesOf(now), false); !NotThere(read)) platform::StopOn(read);
    MergedSave merged = MergeChanges(ConfigFileId::Protocols, BytesOf(ProtocolTableRead), ProtocolBytes(), BytesOf(now));
    std::copy(merged.image.begin(), merged.image.end(), ProtocolBytes().begin());
    platform::WriteFileImage(ProtocolPath(), ProtocolBytes());
    ProtocolTableRead = ProtocolTable;
    // Named as found, in whatever letter case.
    std::string notice = MergeNotice(platform::WholePathOf(ProtocolPath()), merged);
    if (!notice.empty()) platform::NoteForTheEnd(notice);
}

}  // namespace setup
