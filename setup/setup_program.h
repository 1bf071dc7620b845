// The program's start order and the setup program's own steps.
#pragma once

namespace setup {

// Runs every module start-up in its fixed order, then the setup screen or the
// hidden protocol mode; ends the program.
[[noreturn]] void RunSetupProgram();

}  // namespace setup
