// The records of the door's two files as the door reads them, byte-packed:
// lastuser.CFG's configuration record and FLGPROT.CFG's protocol entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dos/counted_text.h"

namespace setup {

enum class ConfigFileId : std::uint8_t { Record, Protocols };  // lastuser.CFG, FLGPROT.CFG

// 25 bytes, byte-packed, exactly as the door reads them.
struct LastUserConfigRecord {
    std::uint8_t ColorNumber;
    std::uint8_t ColorName;
    std::uint8_t ColorPlace;
    std::uint8_t ColorStats;
    std::uint8_t ColorCallerTotal;
    std::uint8_t ColorLogin;
    std::uint8_t ColorLogoff;
    std::uint8_t ColorCalledText;
    std::uint8_t ColorCalledNumber;
    std::uint8_t ColorBottom;
    std::uint8_t HeaderAnsiLength;
    std::array<std::uint8_t, 9> Reserved;  // never read or changed; goes back as it came
    std::uint8_t LocalLogons;
    std::uint8_t MorePrompting;
    std::uint8_t UseHandles;
    std::array<std::uint8_t, 2> PromptColumnBytes;  // 16-bit signed, little-endian
};
static_assert(sizeof(LastUserConfigRecord) == 25);
static_assert(offsetof(LastUserConfigRecord, LocalLogons) == 20);
static_assert(offsetof(LastUserConfigRecord, PromptColumnBytes) == 23);

// 163 bytes, byte-packed, exactly as the door reads them.
struct ProtocolEntry {
    platform::CountedText<40> Name;
    platform::CountedText<60> DownloadCmd;  // the complete command line for downloads
    platform::CountedText<60> UploadCmd;    // the complete command line for uploads
};
static_assert(sizeof(ProtocolEntry) == 163);
static_assert(offsetof(ProtocolEntry, DownloadCmd) == 41);
static_assert(offsetof(ProtocolEntry, UploadCmd) == 102);

// Entries 1 to 10 are listed; the eleventh record goes back to the file as read.
inline constexpr std::size_t ProtocolRecordCount = 11;
inline constexpr std::size_t ListedProtocolCount = 10;

using ProtocolRecords = std::array<ProtocolEntry, ProtocolRecordCount>;
static_assert(sizeof(ProtocolRecords) == 1793);

}  // namespace setup
