// The set-up of the terminal host: which terminal this is, what it can do and
// how the program draws on it.
#pragma once

#include <optional>
#include <string>

#include "platform/host/terminal_setup.h"
#include "platform/terminal/terminal_choice.h"

namespace platform {

// Opens the terminal (the controlling terminal when standard input or output is
// redirected), reads terminfo and begins the terminal session (the modes saved,
// the signal handlers installed); StartTerminalHost (terminal_host.h) then
// takes the terminal. The charset and colours are the user's `choices`, else
// LASTUSER_CHARSET and LASTUSER_COLOURS, else what the terminal and the locale
// say. A PC ANSI TERM that terminfo does not know gets the built-in ANSI-BBS
// profile. On failure (no terminal, TERM unset or unknown, no cursor
// addressing, a bad value in one of the variables) returns false and sets
// `error` to a one-line message; nothing has been changed. The variables are
// read from the program's environment (GetEnv of dos_services.h), set before.
bool SetUpTerminalHost(const TerminalChoices& choices, TerminalSetup& setup, std::string& error);

// How text for standard output shows colours: as the screens would draw them
// on the terminal it is, else in `charset` for a pipe or file (the user's
// --charset, else LASTUSER_CHARSET, else UTF-8).
struct StandardOutputForm {
    std::optional<TerminalProfile> terminal;  // standard output is a terminal
    Charset charset = Charset::Utf8;
};

// The form for the user's `choices`, read as SetUpTerminalHost reads them;
// nothing is sent to the terminal and its modes stay as they are. False with a
// one-line message for a bad variable, or a terminal whose TERM is unset or
// unknown.
bool ChooseStandardOutputForm(const TerminalChoices& choices, StandardOutputForm& form, std::string& error);

}  // namespace platform
