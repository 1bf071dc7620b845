// The door layer's debug log: one time-stamped line per start-up step, appended
// to "DEBUG" + node + ".QXD" in the door's directory while debugging is on.
#pragma once

#include <string>
#include <string_view>
#include "door/startup/startup_state.h"

namespace door {

// The node, the switch and the door's directory are Startup's (startup_state.h).

void FindProgramDir();
// The log's name without its directory. A "/" of the node text becomes "_", so
// no node text can put the log outside the program's directory.
std::string DebugLogFileName();
// Appends " % MM-DD-YY  HH:MM:SS.hh   " + message (cut to 255) when Startup.DebugMode is
// on. A log that cannot be created, written or closed stops the program.
void WriteDebug(std::string_view message);

}  // namespace door
