// The program's own GNU-style options, taken off the command line before the
// DOS-style arguments (qzt, Kdq?, /N, /debug) are seen by the door layer.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace command {

enum class ProgramAction { RunScreen, Help, Version, CheckTerminal, Show, Get, Set, SetFrom, Preview, Edit, ListNames, ListValues };

struct ProgramOptions {
    ProgramAction action = ProgramAction::RunScreen;
    std::optional<std::string> directory;  // --dir: where the door's files are
    std::string charset;                   // --charset: "", "cp437", "utf-8" or "ascii"
    std::string colours;                   // --colours: "", "direct", "256", "16" or "8"
    bool json = false;                     // --json, with --show or --get
    std::vector<std::string> getNames;     // --get NAME
    std::vector<std::string> assignments;  // --set NAME=VALUE, in the order given
    std::vector<std::string> resets;       // --reset NAME, a field, protocol.N or all
    std::string settingsFile;              // --set-from FILE ("-": standard input)
    // Argument 0 and the DOS-style arguments, in their order, options removed.
    std::vector<std::string> arguments;
};

// Exit code of a command line the program cannot take.
inline constexpr int UsageExitCode = 2;

// Splits argv into options and the remaining arguments. On a bad command line
// returns nothing and sets `error` to the one-line reason.
std::optional<ProgramOptions> ParseProgramOptions(std::span<const std::string> argv, std::string& error);

}  // namespace command
