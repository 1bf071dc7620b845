#include "setup/protocol_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/dos/save_lock.h"
#include "setup/config_record.h"

namespace setup {

ProtocolRecords ProtocolTable{};
ProtocolRecords ProtocolTableRead{};
platform::IoFailure ProtocolReadFailure;
std::optional<platform::FileIdentity> ProtocolFileMade;

TableBytes BytesOf(ProtocolRecords& table) {
    return TableBytes(reinterpret_cast<std::uint8_t*>(table.data()), ProtocolFileSize);
}

TableBytes ProtocolBytes() { return BytesOf(ProtocolTable); }

ProtocolEntry& ProtocolEntryAt(int n) { return ProtocolTable[static_cast<std::size_t>(n - 1)]; }

std::string ProtocolPath() { return SetupDir + "FLGPROT.CFG"; }

platform::IoFailure ReadProtocolFile(TableBytes table, bool shortStops) {
    std::fill(table.begin(), table.end(), std::uint8_t{0});
    platform::DosFile file;
    platform::Assign(file, ProtocolPath());
    const std::uint8_t mode = std::exchange(platform::FileMode, platform::OpenModeReadOnly);
    platform::Reset(file);
    platform::FileMode = mode;
    if (platform::IoFailure failure = platform::TakeIoFailure(); failure.status != platform::DosStatus::Ok)
        return failure;
    platform::BlockRead(file, table);
    if (!file.atEnd) {
        // A read that failed is no short file: the caller stops on it.
        platform::IoFailure read = platform::TakeIoFailure();
        platform::Close(file);
        platform::IoCheck();
        return read;
    }
    if (!shortStops && platform::IOResult() != platform::DosStatus::Ok) std::fill(table.begin(), table.end(), std::uint8_t{0});
    platform::IoCheck();
    platform::Close(file);
    platform::IoCheck();
    return {};
}

namespace {

bool NotThere(const platform::IoFailure& read) { return read.status == platform::DosStatus::FileNotFound; }

}  // namespace

// Another run may create the missing file at the same moment: the lock
// decides which one does, and the other reads it.
// Only a file that is not there is made; one there but unreadable stops the
// program, untouched.
void LoadProtocols() {
    platform::IoFailure read = ReadProtocolFile(ProtocolBytes());
    if (NotThere(read)) {
        platform::SaveLock lock({ProtocolPath()});
        read = ReadProtocolFile(ProtocolBytes());
        if (NotThere(read)) {
            platform::WriteFileImage(ProtocolPath(), ProtocolBytes());
            ProtocolFileMade = platform::IdentityOf(ProtocolPath());
            read = {};
        }
    }
    platform::StopOn(read);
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
    ProtocolReadFailure = ReadProtocolFile(ProtocolBytes());
    ProtocolTableRead = ProtocolTable;
}

bool ProtocolsChanged() { return std::memcmp(&ProtocolTable, &ProtocolTableRead, ProtocolFileSize) != 0; }

}  // namespace setup
