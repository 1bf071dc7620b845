// The watch over a door file while a screen stands: another program's save
// (a script's --set, another sysop's screen, a copy) is seen between keys, so
// the screen can show it. inotify watches the door's directory through the
// descriptor the run holds, and the directory a symbolic link leads the file
// to; an event counts when it names the file in any letter case. Where inotify
// cannot be had nothing is watched, and the screen stands as it is.
#pragma once

#include <chrono>

#include "platform/files/file_name.h"

#include "platform/dos/dos_state.h"

namespace platform {

// What a look at the file did is a FileLook (dos_state.h).

// How long the key wait lets pass before a look that came back Later is tried again.
inline constexpr std::chrono::milliseconds FileLookRetry{200};

// Watches the door file `file` (one at a time: a watch before is ended);
// `handler` runs when it may have changed. The watch itself is set up when
// the host first waits for a key (ArmDoorFileWatch), so a screen's first
// frame is not held back by it; the handler is kept for a host that raises
// the event itself.
void WatchDoorFile(const FileName& file, FileChangeHandler handler);
void EndDoorFileWatch();

// For the hosts' key wait. Sets up the watch asked for, once: false when
// nothing could be watched (no inotify, no directory to watch).
bool ArmDoorFileWatch();
// The inotify descriptor to wait on (-1: none).
int DoorFileWatchDescriptor();
// Reads the events queued, without waiting: true when one may have changed
// the watched file (an event names it, or events were lost).
bool TakeDoorFileEvents();
// Runs the handler (Done without one). Hosts call it between keys only.
FileLook LookAtDoorFile();

}  // namespace platform
