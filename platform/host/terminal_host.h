// The program's host: the user's real terminal, as it runs.
#pragma once

#include "platform/host/terminal_setup.h"

namespace platform {

// Takes the terminal that SetUpTerminalHost (terminal_host_setup.h) set up:
// raw mode, and the terminal host installed for the rest of the process.
void StartTerminalHost(TerminalSetup setup);

}  // namespace platform
