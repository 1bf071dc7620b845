// The door layer's start-ups. The entry point calls, in this order and after
// the screen toolkit's start-up: DoorSupportInit, AnsiStateInit (door output),
// QXDoorUnitInit.
#pragma once

#include <cstdint>
#include "door/startup/startup_state.h"

namespace door {

// Startup.FileSharing (startup_state.h) tells whether SHARE or a NetWare shell answered.

// Startup.ThisNode := "001", Startup.DebugMode off, Startup.ProgramDir found.
void DoorSupportInit();
// Command line, environment, detection and InitQXDoor, each traced in the debug log.
void QXDoorUnitInit();
// Installs the exit handler, prepares file sharing and shows the debug notice.
void InitQXDoor();
bool SharingAvailable();
void SetSharingRetry(std::uint16_t pauseCount, std::uint16_t retries);

}  // namespace door
