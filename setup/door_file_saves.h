// The saves of the door's two files: what this run changed laid over the file
// as it is at the save (setup/save_merge.h), so another run's changes stay.
#pragma once

#include <cstdint>
#include <span>

#include "setup/config_fields.h"
#include "setup/door_file_image.h"

namespace setup {

// One of the door's files as this run holds it, for its save.
struct DoorFile {
    ConfigFileId id;
    platform::FileName* file;       // what is opened, kept as found again under the save lock
    std::span<std::uint8_t> image;  // what this run has now
    std::span<std::uint8_t> read;   // the file as this run read it
    void (*missing)(std::span<std::uint8_t> image);  // what a file not there reads as
    ShortFileRead shortened;        // what a file cut short at the save reads as
};

// lastuser.CFG: the record; missing, the defaults; short, its colours 1.
DoorFile RecordDoorFile();
// FLGPROT.CFG: the protocol table; missing or short, zeros.
DoorFile ProtocolDoorFile();

// The image differs from what this run read.
bool Changed(const DoorFile& file);

// Pre: the caller holds the save lock (platform/dos/save_lock.h), taken once
// around its whole save. Reads the file again, lays the fields this run
// changed over it and writes the whole image; the image and its read copy are
// then what the file holds. A file missing or short then reads as the file
// says; one that cannot be opened or read stops the program, left whole.
// Another program's changes meanwhile leave a note for the end. Any failure
// stops the program.
void SaveDoorFile(const DoorFile& file);

// SaveDoorFile of lastuser.CFG and of FLGPROT.CFG.
void WriteConfig();
void SaveProtocols();

}  // namespace setup
