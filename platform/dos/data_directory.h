// Where the door's files (lastuser.CFG, FLGPROT.CFG, the debug log) live: the
// directory chosen with --dir; else the current directory when the program is
// the installed one (it lies in the install prefix's bin/); else beside the
// program as it was started.
#pragma once

#include <optional>
#include <string>

#include "platform/dos/dos_state.h"

namespace platform {

// The rule's choice is a DataDirectoryChoice (dos_state.h).

// No directory can be told: the program's own path cannot be read (no /proc,
// or a path longer than the system takes). DOS's "path not found".
inline constexpr int UnknownDirectoryExitCode = 3;

// The install prefix's bin directory as the build was configured.
std::string InstalledProgramDirectory();

// The rule itself, for a program at `programPath` and an install directory.
DataDirectoryChoice ChooseDataDirectory(const std::optional<std::string>& chosen, const std::string& programPath,
                                        const std::string& installedDirectory);

// --dir DIR: the files live in DIR wherever the program lies; nothing: the rule.
void SetChosenDataDirectory(std::optional<std::string> directory);
// The rule applied to this run (the program path of dos_services), worked
// out at the first call and kept.
const DataDirectoryChoice& FindDataDirectory();
// The directory the files live in: FindDataDirectory().directory.
std::string DataDirectory();
// The directory as messages name it: --dir's as the user wrote it, else as found.
std::string DataDirectoryShown();

// FileResult's sibling for the run's directory: its failures end the run with
// an exit code that is not a DOS status (66, or 3 for an unknown directory).
struct DirectoryResult {
    int exitCode = 0;   // 0: the directory can be used
    std::string cause;  // one line for standard error

    bool Usable() const { return exitCode == 0; }
};
// Checked before anything is shown or created: a chosen directory exists and
// can be entered, and without one the program's own path is known.
DirectoryResult CheckDataDirectory();

// Opens the directory of FindDataDirectory as the door's directory
// (door_directory_open.h). Called once, before any file is opened; usable, or
// the problem (exit 66).
DirectoryResult OpenDoorDirectory();

}  // namespace platform
