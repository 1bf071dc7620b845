/*
 * Puts a colour reset in front of the exit chain; the handler unlinks itself first, so the earlier
 * procedure runs next.
 */
#include "door/startup/exit_handler.h"

#include "platform/dos/console.h"

namespace door {

platform::ExitProcedure SavedExitProc = nullptr;

void InstallDoorExitHandler() {
    SavedExitProc = platform::ExitProc;
    platform::ExitProc = DoorExitHandler;
}

void DoorExitHandler() {
    platform::ExitProc = SavedExitProc;
    platform::TextColor(7);
    platform::TextBackground(0);
}

}  // namespace door
