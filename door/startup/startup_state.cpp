/*
 * Holds the layer's single state record and resets it after the output layer.
 */
#include "door/startup/startup_state.h"

#include "door/output/output_state.h"

namespace door {

StartupState Startup;

void ResetStartupState() {
    ResetOutputState();
    Startup = {};
}

}  // namespace door
