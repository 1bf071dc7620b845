// The door layer's exit procedure: at every end after the start-up it puts the
// console colours back to light grey on black, then hands the chain on.
#pragma once

#include "door/startup/startup_state.h"
#include "platform/dos/run_time.h"

namespace door {

// The exit procedure installed before it is kept in Startup.SavedExitProc (startup_state.h).

void InstallDoorExitHandler();
// Called only by the run time at the program's end.
void DoorExitHandler();

}  // namespace door
