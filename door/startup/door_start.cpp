/*
 * Brings the door layer from its defaults to a running state: arguments, environment, video,
 * operating environment, then exit handler and file sharing. DoorSupportInit must run first,
 * because QXDoorUnitInit does not clear the debug switch and logs into the program directory found
 * there. What the steps find is passed on through Startup.
 */
#include "door/startup/door_start.h"

#include <chrono>

#include "door/output/output_pipeline.h"
#include "door/startup/command_line.h"
#include "door/startup/debug_log.h"
#include "door/startup/detection.h"
#include "door/startup/environment.h"
#include "door/startup/exit_handler.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"

namespace door {

namespace {

constexpr std::uint16_t SharingPauseCount = 10;
constexpr std::uint16_t SharingRetries = 8;
constexpr std::chrono::milliseconds DebugNoticePause{2000};

// This machine has no multiplex interrupt: SHARE never answers.
bool ShareInstalled() { return false; }
// DOS's sharing retry count has no counterpart on this machine.
void SetDosSharingRetryCount(std::uint16_t /*pauseCount*/, std::uint16_t /*retries*/) {}

}  // namespace

void DoorSupportInit() {
    Startup.ThisNode = "001";
    Startup.DebugMode = false;
    FindProgramDir();
}

void QXDoorUnitInit() {
    Startup.DosVersionText.clear();
    Startup.NovellText.clear();
    platform::Dos.FileMode = platform::OpenModeDenyNone;
    Startup.ThisNode = "001";
    // The arguments come first, so the later steps already log under the node they give.
    ParseCommandLine();
    GetEnvironment();
    InitVideo();
    DetectEnvironment();
    // InitQXDoor follows DetectEnvironment because SharingAvailable reads the NovellText filled in
    // there.
    InitQXDoor();
    WriteDebug("QXDoor Unit Initialization Complete");
}

void InitQXDoor() {
    WriteDebug("InitQXDoor Begin");
    InstallDoorExitHandler();
    if (platform::DosMajorVersion > 2) {
        Startup.FileSharing = SharingAvailable();
        SetSharingRetry(SharingPauseCount, SharingRetries);
    }
    // The notice waits until node and debug switch are settled, as it names the log file.
    if (Startup.DebugMode) {
        LocalWriteLn(0, 15, 0, "Debugging Log enabled - " + DebugLogFileName());
        platform::Delay(DebugNoticePause);
    }
    WriteDebug("InitQXDoor End");
}

bool SharingAvailable() { return ShareInstalled() || !Startup.NovellText.empty(); }

void SetSharingRetry(std::uint16_t pauseCount, std::uint16_t retries) {
    if (!Startup.FileSharing) return;
    platform::Dos.FileMode = platform::OpenModeDenyNone;
    SetDosSharingRetryCount(pauseCount, retries);
}

}  // namespace door
