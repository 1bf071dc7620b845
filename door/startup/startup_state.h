// The door start-up layer's state: every variable of door/startup in one
// record, each as a run starts it, so one assignment puts the layer back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos_state.h"
#include "platform/files/file_name.h"

namespace door {

struct StartupState {
    // The debug log (debug_log.h): the node text of at most three
    // characters, which names the log, and whether it is written.
    std::string ThisNode;
    bool DebugMode = false;
    // The directory of the door's files with its trailing "/"
    // (platform::DataDirectory): the program's own unless --dir or the
    // installed program's rule choose another.
    std::string ProgramDir;
    // The log as its last line found it in the door's directory: the next
    // line of the same name is written there without a listing of its own.
    std::optional<platform::FileName> logFile;

    // What the detection found (detection.h).
    std::uint16_t AdapterSegment = 0;
    std::uint16_t VideoSegment = 0;
    std::uint16_t VideoOffset = 0;
    // "DOS V5.0", or the OS/2 DOS box's version; at most 30 characters.
    std::string DosVersionText;
    bool DesqViewPresent = false;
    // "Novell Netware Shell v" + version when a shell answers, else empty; at most 30.
    std::string NovellText;

    // On when SHARE is loaded or a NetWare shell answers; decides the sharing
    // retry count (door_start.h).
    bool FileSharing = false;

    // The exit procedure that was installed before DoorExitHandler (exit_handler.h).
    platform::ExitProcedure SavedExitProc = nullptr;
};

extern StartupState Startup;

// Puts the start-up layer and the layers below it (door output, the
// platform) back as a run starts them.
void ResetStartupState();

}  // namespace door
