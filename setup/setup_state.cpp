/*
 * Holds the program's one state object and resets it after the layers below it.
 */
#include "setup/setup_state.h"

#include "door/startup/startup_state.h"
#include "screen/screen_state.h"

namespace setup {

SetupState Program;

void ResetSetupState() {
    screen::ResetScreenState();
    door::ResetStartupState();
    Program = {};
}

}  // namespace setup
