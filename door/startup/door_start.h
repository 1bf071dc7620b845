// The door layer's start-ups. The entry point calls, in this order and after
// the screen toolkit's start-up: DoorSupportInit, AnsiStateInit (door output),
// QXDoorUnitInit.
#pragma once

#include <cstdint>

namespace door {

// On when SHARE is loaded or a NetWare shell answers; decides the sharing retry count.
extern bool FileSharing;

// ThisNode := "001", DebugMode off, ProgramDir found.
void DoorSupportInit();
// Command line, environment, detection and InitQXDoor, each traced in the debug log.
void QXDoorUnitInit();
// Installs the exit handler, prepares file sharing and shows the debug notice.
void InitQXDoor();
bool SharingAvailable();
void SetSharingRetry(std::uint16_t pauseCount, std::uint16_t retries);

}  // namespace door
