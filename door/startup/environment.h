// The environment variables QX_DEBUG and RASEM, and the check that the BBS's
// semaphore directory can be entered.
#pragma once

#include <string>
#include <string_view>

namespace door {

// RASEM cannot be entered, or the current directory cannot be read.
inline constexpr int DirectoryErrorExitCode = 6;

// QX_DEBUG=ON (any letter case) turns the debug log on; RASEM, cut to 45
// characters, must name a directory that can be entered.
void GetEnvironment();
// Returns dir with exactly one trailing "/" once it has been entered and left
// again; ends the program with exit code 6 when it cannot be entered or the
// current directory cannot be read.
std::string VerifyDirectory(std::string_view dir);
// Reports the directory on the local screen and ends the program with code 6.
[[noreturn]] void DirectoryChangeError(std::string_view dir);

}  // namespace door
