// The DOS program's state: every variable of setup/ in one record, each as a
// run starts it, so one assignment puts the program back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/dos_state.h"
#include "platform/files/file_name.h"
#include "platform/files/made_file.h"
#include "setup/door_records.h"

namespace setup {

// The live view of a door file while a screen stands (live_view.h).
struct LiveView {
    ConfigFileId id = ConfigFileId::Record;
    platform::FileName file;  // found again at each look, under the lock
    std::span<std::uint8_t> read, mine;
    void (*redraw)() = nullptr;
    // The file's bytes at this run's last look: a look that finds them again
    // (another run's start-up opening the file) takes nothing.
    std::vector<std::uint8_t> seen;
    std::optional<std::size_t> held;
};

// A file noted as made, by its name (a door file's as asked), with its note
// (file_notes.h).
struct CreatedFile {
    std::string name;
    std::string note;
};

struct SetupState {
    // The configuration record (config_record.h), and the record as this run
    // read it (the defaults before the read), beside what it has now: a save
    // writes the fields that differ onto the file as it is then.
    LastUserConfigRecord LastUserConfig{};
    LastUserConfigRecord LastUserConfigRead{};
    // The directory of the door's files as the data directory names it,
    // ending with its separator (empty: the current directory): what
    // --edit's text names the files by. The files themselves are reached
    // through the door directory opened from it (door_directory.h).
    std::string SetupDir;
    // lastuser.CFG in the door's directory, with the entry it was found as.
    platform::FileName ConfigFileName;
    // What ReadConfig's open or read of ConfigFileName met and cleared (Ok:
    // it was read; a short file reads), so a file that is missing, or there
    // but unreadable, is known without a second open: who needs the file
    // stops on all but a missing one.
    platform::IoFailure ConfigReadFailure;

    // The protocol table (protocol_table.h), and the table as this run read
    // it, beside what it has now: a save writes the texts that differ onto
    // the file as it is then.
    ProtocolRecords ProtocolTable{};
    ProtocolRecords ProtocolTableRead{};
    // What ReadProtocols' open or read of FLGPROT.CFG met and cleared (Ok:
    // it was read), for the caller to stop on all but a missing file.
    platform::IoFailure ProtocolReadFailure;
    // The file LoadProtocols made this run, as it made it; nothing otherwise.
    std::optional<platform::FileIdentity> ProtocolFileMade;
    // FLGPROT.CFG in the door's directory, found at its first use.
    std::optional<platform::FileName> protocolFile;

    // The protocol list (protocol_list.h): the entry a form stands open for
    // (0: none), the list row chosen, and the list behind the form, which
    // another program's save changes too: the form's own copy, on its stack
    // while it stands (a screen kept here would be memory every run holds).
    int openEntry = 0;
    int selectedRow = 1;
    platform::TextScreen* screenBehindForm = nullptr;

    LiveView liveView;
    bool cutShort = false;  // the live view's last look found fewer bytes than its image

    std::vector<CreatedFile> createdFiles;  // file_notes.h
};

extern SetupState Program;

// Puts the DOS program and every layer below it (the screen toolkit, the
// door layer, the platform) back as a run starts them.
void ResetSetupState();

}  // namespace setup
