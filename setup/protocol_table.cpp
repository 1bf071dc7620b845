#include "setup/protocol_table.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/dos/save_lock.h"
#include "platform/files/door_directory.h"
#include "setup/config_record.h"

namespace setup {

TableBytes ProtocolBytes() { return BytesOf(Program.ProtocolTable); }

ProtocolEntry& ProtocolEntryAt(int n) { return Program.ProtocolTable[static_cast<std::size_t>(n - 1)]; }

std::string_view TextOf(const ProtocolEntry& entry, ProtocolTextId id) {
    switch (id) {
    case ProtocolTextId::Name: return entry.Name.view();
    case ProtocolTextId::Download: return entry.DownloadCmd.view();
    case ProtocolTextId::Upload: return entry.UploadCmd.view();
    }
    return {};
}

void SetText(ProtocolEntry& entry, ProtocolTextId id, std::string_view text) {
    switch (id) {
    case ProtocolTextId::Name: entry.Name = text; return;
    case ProtocolTextId::Download: entry.DownloadCmd = text; return;
    case ProtocolTextId::Upload: entry.UploadCmd = text; return;
    }
}

constexpr std::string_view ProtocolFileText = "FLGPROT.CFG";

// Found when first needed: a run that never reads the list never lists the directory for it.
platform::FileName& ProtocolFileName() {
    if (!Program.protocolFile) Program.protocolFile = platform::FindDoorFile(std::string(ProtocolFileText));
    return *Program.protocolFile;
}

void SetBothFilePaths() {
    constexpr std::array<std::string_view, 2> Names{ConfigFileText, ProtocolFileText};
    std::vector<platform::FileName> found = platform::FindDoorFiles(Names);
    Program.ConfigFileName = std::move(found[0]);
    Program.protocolFile = std::move(found[1]);
}

void ZeroProtocols(std::span<std::uint8_t> table) { std::fill(table.begin(), table.end(), std::uint8_t{0}); }

namespace {

// The table zeroed, then the file read into it; a short file stops with 100.
platform::IoFailure ReadProtocolFile() {
    ZeroProtocols(ProtocolBytes());
    return ReadDoorFile(ProtocolFileName(), ProtocolBytes(), nullptr);
}

}  // namespace

// Another run may create the missing file at the same moment: the lock
// decides which one does, and the other reads it.
// Only a file that is not there is made; one there but unreadable stops the
// program, untouched.
void LoadProtocols() {
    platform::IoFailure read = ReadProtocolFile();
    if (NotThere(read)) {
        platform::SaveLock lock({&ProtocolFileName()});
        read = ReadProtocolFile();
        if (NotThere(read)) {
            platform::WriteFileImage(ProtocolFileName(), ProtocolBytes());
            Program.ProtocolFileMade = platform::IdentityOf(ProtocolFileName());
            read = {};
        }
    }
    platform::StopOn(read);
    Program.ProtocolTableRead = Program.ProtocolTable;
}

bool TakeBackProtocolFile(std::string& keptBecause) {
    if (!Program.ProtocolFileMade) return false;
    // A quit ends with nothing saved: it never waits or stops for the lock, and keeps the file instead.
    platform::SaveLock lock({&ProtocolFileName()}, platform::LookOnce());
    if (!lock.Held()) {
        keptBecause = lock.Hindrance();
        return false;
    }
    ProtocolRecords made{};
    const bool removed = platform::RemoveIfStillMade(ProtocolFileName(), *Program.ProtocolFileMade, BytesOf(made));
    Program.ProtocolFileMade.reset();
    return removed;
}

void ReadProtocols() {
    Program.ProtocolReadFailure = ReadProtocolFile();
    Program.ProtocolTableRead = Program.ProtocolTable;
}

}  // namespace setup
