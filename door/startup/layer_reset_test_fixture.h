// The door start-up's state as at the start of a run, for the in-memory host
// to put back before each test (layer_reset_test.cpp).
#pragma once

#include "door/startup/debug_log.h"
#include "door/startup/detection.h"
#include "door/startup/door_start.h"
#include "door/startup/exit_handler.h"

namespace door {

inline void ResetDoorStartupLayer() {
    AdapterSegment = 0;
    VideoSegment = 0;
    VideoOffset = 0;
    DosVersionText.clear();
    DesqViewPresent = false;
    NovellText.clear();
    ThisNode.clear();
    DebugMode = false;
    ProgramDir.clear();
    SavedExitProc = nullptr;
    FileSharing = false;
}

}  // namespace door
