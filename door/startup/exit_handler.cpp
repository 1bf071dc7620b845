/*
 * Links a colour-restoring procedure into the run time's exit chain; install it once, since a
 * second call would save the handler as its own predecessor.
 */
#include "door/startup/exit_handler.h"

#include "platform/dos/console.h"

namespace door {

void InstallDoorExitHandler() {
    Startup.SavedExitProc = platform::Dos.ExitProc;
    platform::Dos.ExitProc = DoorExitHandler;
}

void DoorExitHandler() {
    platform::Dos.ExitProc = Startup.SavedExitProc;
    platform::TextColor(7);
    platform::TextBackground(0);
}

}  // namespace door
