// DOS services besides files: program path and arguments, environment, date
// and time, current directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/machine.h"

namespace platform {

// argv as given; argument 0 is the program as started.
void SetProgramArguments(std::vector<std::string> arguments);
// The environment as NAME=value entries.
void SetProgramEnvironment(std::vector<std::string> entries);
// The environment the process was started with.
void SetProgramEnvironmentFromSystem();
// argv[0] made absolute (PATH searched when it has no slash) when it names the
// running executable (the file execve was asked to run), /proc/self/exe
// otherwise; empty when neither can be read.
void SetProgramPathFromSystem();
void SetProgramPath(std::string path);

int ParamCount();
// Argument i, 1 ... ParamCount(); 0 gives the program path; others the empty text.
std::string ParamStr(int index);
std::string ProgramPath();

// The value of a variable, or the empty text when it is not set.
std::string GetEnv(std::string_view name);

LocalDateTime GetDateTime();

// The current directory, or nothing when it cannot be read.
std::optional<std::string> GetCurrentDirectory();
bool ChangeDirectory(const std::string& path);

// The DOS version as the door layer sees it on this machine: 5.0.
inline constexpr int DosMajorVersion = 5;
inline constexpr int DosMinorVersion = 0;

}  // namespace platform
