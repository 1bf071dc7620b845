// The program's host: the user's real terminal.
#pragma once

#include <string>

namespace platform {

// Opens the terminal (the controlling terminal when standard input or output is
// redirected), reads terminfo, enters raw mode and installs the terminal host.
// On failure (no terminal, TERM unset, no cursor addressing) returns false and
// sets `error` to a one-line message; nothing has been changed.
bool StartTerminalHost(std::string& error);

}  // namespace platform
