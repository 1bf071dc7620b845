// --edit: the settings of both files in the sysop's editor, as crontab -e
// and visudo do it, and only the lines changed there saved.
#pragma once

#include "command/config_command.h"
#include "command/editor_services.h"

namespace command {


// Pre: standard input and output are a terminal, the host is installed and
// the run acts as no other account. Writes the settings to a private file
// (`services`), runs the editor on it and, when it ends well,
// saves the changed lines as --set would; lines it cannot take are named and
// the sysop chooses between editing again and quitting. Nothing is saved when
// the editor fails, nothing changed or the sysop quits. Stops before the
// editor runs where either file could not be saved (RequireSavable); a save
// that stops after it prints the changes as a --set command.
CommandResult EditConfiguration(const ProgramOptions& options, const EditorServices& services);

}  // namespace command
