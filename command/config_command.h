// The scripted configuration commands --show, --get and --set: both files read
// and saved by the screens' own record and table code, with no screen.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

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
};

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
CommandResult RunConfigurationCommand(const ProgramOptions& options, const PreviewForm& preview = {});

}  // namespace command
