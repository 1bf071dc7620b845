// Opening the door's directory, once at the start of a run. On the way a
// symbolic link is followed by the rule of link_trust.h, for the directory
// reached: a link another account planted in the middle of the path cannot
// lead into a third account's directory.
#pragma once

#include <string>

#include "platform/files/file_status.h"

namespace platform {

// Opens `directory` (as the data directory spells it: ending with "/", empty
// for the current directory) and keeps it as the door's directory, named
// `wholePath` in reports. Called once, before any file is opened; Ok, or the
// status and why the directory cannot be used.
FileResult OpenDoorDirectoryAt(const std::string& directory, const std::string& wholePath);

}  // namespace platform
