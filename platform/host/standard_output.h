// The program's own output outside the screen: usage, version and scripted
// answers on standard output, one-line complaints on standard error.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes the whole text to standard output and closes it, so that a full disk
// or a closed descriptor is reported rather than lost. False with the reason,
// e.g. "write error: No space left on device".
bool WriteStandardOutput(std::string_view text, std::string& error);

// Writes "lastuser-setup: " + line + "\n" to standard error.
void ReportOnStandardError(std::string_view line);

}  // namespace platform
