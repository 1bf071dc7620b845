// The host of a run without the screen (the scripted configuration commands):
// nothing is shown and no key is read; an end writes its report to stderr and
// exits, so a run-time stop reads as it does after the terminal host's end.
// Signals that end the program discard an unfinished save; a file-size limit
// fails the write.
#pragma once

namespace platform {

void InstallScriptHost();

}  // namespace platform
