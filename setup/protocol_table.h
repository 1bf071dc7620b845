// The door's list of file-transfer protocols, held as the image of its file
// FLGPROT.CFG in the door's directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/dos/counted_text.h"
#include "platform/dos/dos_files.h"
#include "platform/files/inline_text.h"
#include "platform/files/made_file.h"
#include "setup/door_file_image.h"
#include "setup/door_records.h"
#include "setup/setup_state.h"

namespace setup {

enum class ProtocolTextId : std::uint8_t { Name, Download, Upload };

// The protocol form: labels at column 6, the texts' fields at 25.
inline constexpr int ProtocolLabelColumn = 6, ProtocolFieldColumn = 25;

// One text of a protocol entry: its name in the scripted commands
// (protocol.N.download), its bytes in the entry (the length byte, then its
// room), and the protocol form's label, row and field width.
struct ProtocolText {
    platform::InlineText<8> name;
    ProtocolTextId id;
    std::size_t offset;    // in the entry
    std::size_t capacity;  // the characters the file holds
    platform::InlineText<18> label;
    int row;
    int width;  // the characters the form's field takes
};

// The room the protocol form's fields give each text: a command line holds up
// to 60 characters, the form edits 50 of them.
inline constexpr int ProtocolNameWidth = 40;
inline constexpr int ProtocolCommandWidth = 50;

// The form's fields in their order.
inline constexpr std::array<ProtocolText, 3> ProtocolTexts = {{
    {"name", ProtocolTextId::Name, offsetof(ProtocolEntry, Name), std::tuple_size_v<decltype(ProtocolEntry::Name.chars)>,
     "Name of protocol:", 9, ProtocolNameWidth},
    {"download", ProtocolTextId::Download, offsetof(ProtocolEntry, DownloadCmd),
     std::tuple_size_v<decltype(ProtocolEntry::DownloadCmd.chars)>, "Comline(download):", 10, ProtocolCommandWidth},
    {"upload", ProtocolTextId::Upload, offsetof(ProtocolEntry, UploadCmd),
     std::tuple_size_v<decltype(ProtocolEntry::UploadCmd.chars)>, "Comline(upload):", 11, ProtocolCommandWidth},
}};

// The text `id` of an entry, and setting it (its room behind the new characters kept).
std::string_view TextOf(const ProtocolEntry& entry, ProtocolTextId id);
void SetText(ProtocolEntry& entry, ProtocolTextId id, std::string_view text);

inline constexpr std::size_t ProtocolFileSize = sizeof(ProtocolRecords);

// The table and its read copy are Program's (setup_state.h).

using TableBytes = std::span<std::uint8_t, ProtocolFileSize>;
TableBytes ProtocolBytes();
// List entry n, 1 to 10.
ProtocolEntry& ProtocolEntryAt(int n);

// FLGPROT.CFG in the door's directory, its entry found at the first call.
platform::FileName& ProtocolFileName();
// SetConfigPath and ProtocolFileName's lookup at once, by one listing, for a
// run that reads both files.
void SetBothFilePaths();

// Zeroes the table and reads the whole file into it and its read copy; a
// missing file (and only that) is created at once with 1793 zero bytes, under
// the save lock, and Program.ProtocolFileMade set. A short file stops with 100, one
// that cannot be opened or read with its status, untouched.
void LoadProtocols();
// The file it made this run is kept in Program.ProtocolFileMade.
// Removes the file LoadProtocols made while it is still its own (the same
// inode, 1793 zero bytes), under the save lock: the protocol list left
// without saving leaves nothing it made. True when it was removed; where the
// lock cannot be taken (another run's save holds it, or none can be had) the
// file is kept and `keptBecause` says why.
bool TakeBackProtocolFile(std::string& keptBecause);
// The same read for looking only: a missing or unreadable file leaves the
// zeroed table and is not created.
void ReadProtocols();
// What it met and cleared is kept in Program.ProtocolReadFailure.
// All zeros: what a missing FLGPROT.CFG reads as, and at a save one cut short.
void ZeroProtocols(std::span<std::uint8_t> table);
}  // namespace setup
