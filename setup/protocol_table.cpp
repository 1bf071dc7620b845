#include "setup/protocol_table.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/dos/save_lock.h"
#include "platform/files/file_open.h"
#include "setup/config_record.h"
#include "setup/save_merge.h"

namespace setup {

ProtocolRecords ProtocolTable{};
ProtocolRecords ProtocolTableRead{};
platform::IoFailure ProtocolOpenFailure;
std::optional<platform::FileIdentity> ProtocolFileMade;

namespace {

using TableBytes = std::span<std::uint8_t, ProtocolFileSize>;

TableBytes BytesOf(ProtocolRecords& table) {
    return TableBytes(reinterpret_cast<std::uint8_t*>(table.data()), ProtocolFileSize);
}

}  // namespace

std::span<std::uint8_t, ProtocolFileSize> ProtocolBytes() { return BytesOf(ProtocolTable); }

ProtocolEntry& ProtocolEntryAt(int n) { return ProtocolTable[static_cast<std::size_t>(n - 1)]; }

std::string ProtocolPath() { return SetupDir + "FLGPROT.CFG"; }

namespace {

// Zeroes the table and reads the file into it; what the open met (cleared),
// Ok when the file opened. A short file stops with 100, or with `shortStops`
// false leaves the table zeroed.
platform::IoFailure ReadProtocolFile(TableBytes table, bool shortStops = true) {
    std::fill(table.begin(), table.end(), std::uint8_t{0});
    platform::DosFile file;
    platform::Assign(file, ProtocolPath());
    platform::Reset(file);
    if (platform::IoFailure failure = platform::TakeIoFailure(); failure.status != platform::DosStatus::Ok)
        return failure;
    platform::BlockRead(file, table);
    if (!shortStops && platform::IOResult() != platform::DosStatus::Ok) std::fill(table.begin(), table.end(), std::uint8_t{0});
    platform::IoCheck();
    platform::Close(file);
    platform::IoCheck();
    return {};
}

bool Opened(const platform::IoFailure& read) { return read.status == platform::DosStatus::Ok; }

}  // namespace

// Another run may create the missing file at the same moment: the lock
// decides which one does, and the other reads it.
void LoadProtocols() {
    if (!Opened(ReadProtocolFile(ProtocolBytes()))) {
        platform::SaveLock lock({ProtocolPath()});
        if (!Opened(ReadProtocolFile(ProtocolBytes()))) {
            platform::WriteFileImage(ProtocolPath(), ProtocolBytes());
            ProtocolFileMade = platform::IdentityOf(ProtocolPath());
        }
    }
    ProtocolTableRead = ProtocolTable;
}

bool TakeBackProtocolFile() {
    if (!ProtocolFileMade) return false;
    // A quit while the list's save waits for another run's lock keeps the file.
    platform::SaveLock lock({ProtocolPath()}, platform::TryOnce());
    if (!lock.Held()) return false;
    ProtocolRecords made{};
    const bool removed = platform::RemoveIfStillMade(ProtocolPath(), *ProtocolFileMade, BytesOf(made));
    ProtocolFileMade.reset();
    return removed;
}

void ReadProtocols() {
    ProtocolOpenFailure = ReadProtocolFile(ProtocolBytes());
    ProtocolTableRead = ProtocolTable;
}

bool ProtocolsChanged() { return std::memcmp(&ProtocolTable, &ProtocolTableRead, ProtocolFileSize) != 0; }

void SaveProtocols() {
    ProtocolRecords now{};
    ReadProtocolFile(BytesOf(now), false);
    MergedSave merged = MergeChanges(ConfigFileId::Protocols, BytesOf(ProtocolTableRead), ProtocolBytes(), BytesOf(now));
    std::copy(merged.image.begin(), merged.image.end(), ProtocolBytes().begin());
    platform::WriteFileImage(ProtocolPath(), ProtocolBytes());
    ProtocolTableRead = ProtocolTable;
    // Named as found, in whatever letter case.
    std::string notice = MergeNotice(platform::WholePathOf(ProtocolPath()), merged);
    if (!notice.empty()) platform::NoteForTheEnd(notice);
}

}  // namespace setup
