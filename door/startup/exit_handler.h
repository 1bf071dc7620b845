// The door layer's exit procedure: at every end after the start-up it puts the
// console colours back to light grey on black, then hands the chain on.
#pragma once

#include "platform/dos/run_time.h"

namespace door {

// The exit procedure that was installed before DoorExitHandler.
extern platform::ExitProcedure SavedExitProc;

void InstallDoorExitHandler();
// Called only by the run time at the program's end.
void DoorExitHandler();

}  // namespace door
