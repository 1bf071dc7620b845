// The configuration record of the last-callers door, held in its stored form,
// and its file lastuser.CFG in the door's directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/dos/dos_files.h"
#include "setup/door_file_image.h"

namespace setup {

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

inline constexpr std::size_t ConfigRecordSize = sizeof(LastUserConfigRecord);

extern LastUserConfigRecord LastUserConfig;
// The record as this run read it (the defaults before the read), beside what
// it has now: a save writes the fields that differ onto the file as it is then.
extern LastUserConfigRecord LastUserConfigRead;

// The directory of the door's files, ending with its separator (empty: the
// current directory). Paths are kept whole: a cut one would name another file.
extern std::string SetupDir;
// SetupDir + "lastuser.CFG".
extern std::string ConfigPath;

using RecordBytes = std::span<std::uint8_t, ConfigRecordSize>;
RecordBytes ConfigBytes();
std::int16_t PromptColumn();
void SetPromptColumn(std::int16_t column);

// Bytes 0-10 := 1, bytes 11-24 := 0, in the record and its read copy.
void SetConfigDefaults();
// The same defaults into `record` alone.
void DefaultsInto(std::span<std::uint8_t> record);
// What a lastuser.CFG cut short reads as: the bytes it held, the colours and
// the header length 1 again.
void ColoursToOne(std::span<std::uint8_t> record);
void GetSetupDir();
void SetConfigPath();
// Fills the record and its read copy from ConfigPath on top of the defaults;
// never stops. Only a missing file leaves the defaults as what is there.
void ReadConfig();
// What ReadConfig's open or read of ConfigPath met and cleared (Ok: it was
// read; a short file reads), so a file that is missing, or there but
// unreadable, is known without a second open: who needs the file stops on
// all but a missing one.
extern platform::IoFailure ConfigReadFailure;
}  // namespace setup
