// The scripted configuration commands --show, --get and --set: both files read
// and saved by the screens' own record and table code, with no screen.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "command/field_values.h"
#include "command/program_options.h"
#include "platform/terminal/renderer.h"

namespace command {

struct CommandResult {
    int exitCode = 0;
    std::string output;                   // for standard output
    std::vector<std::string> complaints;  // lines for standard error (notes too, with exit 0)
};

// Pre: the program path is known and a host is installed. A file that cannot
// be read in full or saved ends the program through the run-time stop.
CommandResult ShowConfiguration(bool json);
// Every name is checked before anything is read; an unknown one is exit 2.
CommandResult GetConfiguration(std::span<const std::string> names, bool json);
// Where --set's assignments came from. From a file (--set-from), each has its
// place ("FILE line 3"), which messages name instead of echoing the value;
// every value the files can hold is taken and the read-only names are skipped.
struct AssignmentOrigin {
    std::vector<std::string> places;  // empty: the command line
    ValueRange range = ValueRange::File;  // what a file's values may be
    bool readOnlySkipped = true;          // a file's read-only names: skipped, or refused
};

// Checked --set and --reset values, ready to store: the fields reset to what
// a new file holds, then the values set; or what is wrong with them.
struct CheckedChanges {
    std::vector<const setup::ConfigField*> reset;
    std::vector<std::pair<const setup::ConfigField*, FieldValue>> values;
    std::vector<std::string> complaints;
};
CheckedChanges CheckChanges(std::span<const std::string> assignments, const AssignmentOrigin& origin,
                            std::span<const std::string> resets);
// Stores the changes and saves each file whose bytes change, once, under the
// save lock; a field another program saved meanwhile (since the files were
// read) is kept or overridden with a note. Pre: the files were found and read
// (ReadFiles of the files the changes touch), unless `readUnderLock`: then
// they are found and read here, under the lock. Where they were read before,
// a save that stops prints the changes after its report as a command that
// makes them.
CommandResult SaveChanges(const CheckedChanges& checked, bool readUnderLock);
// Finds both files and reads them, for a command that shows and then saves.
void ReadBothFiles();

// NAME=VALUE pairs, checked all before any file is touched; each file whose
// bytes change is then saved once. `resets` (--reset: a field's name,
// protocol.N for that whole entry, or all) go back to what a new file holds
// before the pairs are set.
CommandResult SetConfiguration(std::span<const std::string> assignments, const AssignmentOrigin& origin = {},
                               std::span<const std::string> resets = {});
// The settings of FILE ("-": standard input), the object --show --json writes
// or NAME=VALUE lines, as one SetConfiguration. FILE is read here, with the
// rights the program has when it works on the door's files.
CommandResult SetConfigurationFrom(const std::string& path);

// How --preview writes: `terminal` when standard output is one (preview_print.h).
struct PreviewForm {
    std::optional<platform::TerminalProfile> terminal;
    platform::Charset charset = platform::Charset::Utf8;
};
// --preview: the setup screen's sample lines in the colours lastuser.CFG holds.
CommandResult PreviewConfiguration(const PreviewForm& form);

// --help's "Names: header.length, ..., protocol.N.upload" paragraph, from the
// fields' tables, wrapped at `width` columns: the fields a --set changes.
std::string FieldNamesParagraph(std::size_t width);

// Every field's name, one a line, the read-only ones marked " (read-only)":
// for the shell's completion (--list-names).
std::string FieldNameList();
// Every field that has values to offer, one a line: its name, then the
// values (config_fields.h's OfferedValues), for the completion (--list-values).
std::string FieldValueList();

// The command the options ask for (Show, Get, Set, SetFrom or Preview); the
// door's arguments (ParamStr) must be empty.
// (--edit is edit_command.h's.)
CommandResult RunConfigurationCommand(const ProgramOptions& options, const PreviewForm& preview = {});
// The door's own arguments choose a screen; a command takes none: its refusal.
std::optional<CommandResult> RefusedDoorArguments(const ProgramOptions& options);

}  // namespace command
