#include "door/startup/exit_handler.h"

#include "platform/dos/console.h"
#include "platform/dos/start_state.h"

namespace door {

platform::ExitProcedure SavedExitProc = nullptr;

[[maybe_unused]] const bool resetAtStart = platform::ResetAtEachStart([] {
    SavedExitProc = nullptr;
});

void InstallDoorExitHandler() {
    SavedExitProc = platform::Dos.ExitProc;
    platform::Dos.ExitProc = DoorExitHandler;
}

void DoorExitHandler() {
    platform::Dos.ExitProc = SavedExitProc;
    platform::TextColor(7);
    platform::TextBackground(0);
}

}  // namespace door
