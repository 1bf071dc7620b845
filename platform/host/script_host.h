// The host of a run without the screen (the scripted configuration commands):
// nothing is shown and no key is read; an end writes its report to stderr and
// exits, so a run-time stop reads as it does after the terminal host's end.
// Every ending signal discards an unfinished save and ends with 128 + the
// signal; a file-size limit fails the program's own write.
#pragma once

namespace platform {

void InstallScriptHost();

}  // namespace platform
