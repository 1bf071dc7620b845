// The saves of the door's two files: what this run changed laid over the file
// as it is at the save (setup/save_merge.h), so another run's changes stay.
#pragma once

namespace setup {

// Pre: the caller holds the save lock (platform/dos/save_lock.h), taken once
// around its whole save. Reads ConfigPath again as ReadConfig does, lays the
// fields this run changed over it and writes the 25 bytes; the record and its
// read copy are then what the file holds. A file missing then counts as the
// defaults; one that cannot be opened or read stops the program, left whole.
// Another program's changes meanwhile leave a note for the end. Any failure
// stops the program.
void WriteConfig();

// Pre: the caller holds the save lock, taken once around its whole save.
// Reads ProtocolPath again, lays the texts this run
// changed over it and writes the 1793 bytes; the table and its read copy are
// then what the file holds. A file missing or short at that moment counts as
// zeros; one that cannot be opened or read stops the program, left whole.
// Another program's changes meanwhile leave a note for the end. Any failure
// stops the program.
void SaveProtocols();

}  // namespace setup
