#include "setup/protocol_table.h"

#include <algorithm>

#include "platform/dos_files.h"
#include "setup/config_record.h"

ProtocolRecords ProtocolTable{};

std::span<std::uint8_t, ProtocolFileSize> ProtocolBytes() {
    return std::span<std::uint8_t, ProtocolFileSize>(reinterpret_cast<std::uint8_t*>(ProtocolTable.data()),
                                                     ProtocolFileSize);
}

ProtocolEntry& ProtocolEntryAt(int n) { return ProtocolTable[static_cast<std::size_t>(n - 1)]; }

std::string ProtocolPath() { return SetupDir + "FLGPROT.CFG"; }

namespace {

// Zeroes the table and reads the file into it; false (the status cleared) when
// the file cannot be opened. A short file stops with 100.
bool ReadProtocolFile() {
    std::fill(ProtocolBytes().begin(), ProtocolBytes().end(), std::uint8_t{0});
    platform::DosFile file;
    platform::Assign(file, ProtocolPath());
    platform::Reset(file);
    if (platform::IOResult() != 0) return false;
    platform::BlockRead(file, ProtocolBytes());
    platform::IoCheck();
    platform::Close(file);
    platform::IoCheck();
    return true;
}

}  // namespace

// Creating the missing file is the save of the zeroed table.
void LoadProtocols() {
    if (!ReadProtocolFile()) SaveProtocols();
}

void ReadProtocols() { ReadProtocolFile(); }

void SaveProtocols() { platform::WriteFileImage(ProtocolPath(), ProtocolBytes()); }
