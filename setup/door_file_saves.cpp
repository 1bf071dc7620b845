#include "setup/door_file_saves.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/files/file_open.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"
#include "setup/save_merge.h"

namespace setup {

DoorFile RecordDoorFile() {
    return {ConfigFileId::Record, &Program.ConfigFileName, ConfigBytes(), BytesOf(Program.LastUserConfigRead), DefaultsInto, ColoursToOne};
}

DoorFile ProtocolDoorFile() {
    return {ConfigFileId::Protocols, &ProtocolFileName(), ProtocolBytes(), BytesOf(Program.ProtocolTableRead), ZeroProtocols,
            ZeroProtocols};
}

bool Changed(const DoorFile& file) { return !std::equal(file.image.begin(), file.image.end(), file.read.begin()); }

// A file removed meanwhile reads as a missing one, one cut short as a short
// one, so the fields this run did not change are what a new run would see.
// One that cannot be read stops the save, the file left whole.
void SaveDoorFile(const DoorFile& file) {
    std::vector<std::uint8_t> now(file.image.size());
    file.missing(now);
    if (platform::IoFailure read = ReadDoorFile(*file.file, now, file.shortened); !NotThere(read))
        platform::StopOn(read);
    MergedSave merged = MergeChanges(file.id, file.read, file.image, now);
    std::copy(merged.image.begin(), merged.image.end(), file.image.begin());
    platform::WriteFileImage(*file.file, file.image);
    std::copy(file.image.begin(), file.image.end(), file.read.begin());
    // Named as found, in whatever letter case.
    std::string notice = MergeNotice(platform::WholePathOf(*file.file), merged);
    if (!notice.empty()) platform::NoteForTheEnd(notice);
}

void WriteConfig() { SaveDoorFile(RecordDoorFile()); }

void SaveProtocols() { SaveDoorFile(ProtocolDoorFile()); }

}  // namespace setup
