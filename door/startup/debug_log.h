// The door layer's debug log: one time-stamped line per start-up step, appended
// to "DEBUG" + node + ".QXD" in the door's directory while debugging is on.
#pragma once

#include <string>
#include <string_view>

namespace door {

// Node text of at most three characters; names the log.
extern std::string ThisNode;
extern bool DebugMode;
// The directory of the door's files with its trailing "/" (platform::DataDirectory):
// the program's own unless --dir or the installed program's rule choose another.
extern std::string ProgramDir;

void FindProgramDir();
// The log's name without its directory. A "/" of the node text becomes "_", so
// no node text can put the log outside the program's directory.
std::string DebugLogFileName();
// Appends " % MM-DD-YY  HH:MM:SS.hh   " + message (cut to 255) when DebugMode is
// on. A log that cannot be created, written or closed stops the program.
void WriteDebug(std::string_view message);

}  // namespace door
