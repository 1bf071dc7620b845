// The program's host: the user's real terminal.
#pragma once

#include <string>

#include "platform/terminal/terminal_choice.h"

namespace platform {

// Exit code when the user leaves with the quit key (F10 or Ctrl-\): nothing saved.
inline constexpr int QuitExitCode = 80;

// Opens the terminal (the controlling terminal when standard input or output is
// redirected), reads terminfo, enters raw mode and installs the terminal host.
// The charset and colours are the user's `choices`, else LASTUSER_CHARSET and
// LASTUSER_COLOURS, else what the terminal and the locale say. A PC ANSI TERM
// that terminfo does not know gets the built-in ANSI-BBS profile. On failure
// (no terminal, TERM unset or unknown, no cursor addressing, a bad value in one
// of the variables) returns false and sets `error` to a one-line message;
// nothing has been changed. The variables are read from the program's
// environment (GetEnv of dos_services.h), set before.
bool StartTerminalHost(const TerminalChoices& choices, std::string& error);

}  // namespace platform
