// The scripted configuration commands --show, --get and --set: both files read
// and saved by the screens' own record and table code, with no screen.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "setup/program_options.h"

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
// NAME=VALUE pairs, checked all before any file is touched; each file whose
// bytes change is then saved once.
CommandResult SetConfiguration(std::span<const std::string> assignments);

// The command the options ask for (Show, Get or Set); the door's arguments
// (ParamStr) must be empty.
CommandResult RunConfigurationCommand(const ProgramOptions& options);
