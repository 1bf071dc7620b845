// The files layer's state: every variable of platform/files that a run
// changes, in one record, each as a run starts it, so one assignment puts the
// layer back. The end clean-ups and the save under way (end_clean_ups.cpp,
// file_save.cpp) stand outside it: a signal handler reads them.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform {

// The door's directory (door_directory.h), looked up in and listed through
// its descriptor alone.
struct DoorDirectoryState {
    // Opened for reading with O_DIRECTORY, or with O_PATH where it may not be
    // read; -1 before one is kept. Every door file's FileName holds it.
    int descriptor = -1;  // closed with the record (CloseDoorDirectory, ResetFilesState)
    struct stat status {};
    std::string path;    // whole, for reports
    std::vector<std::string> unusedNoted;   // whole paths already passed over
    std::vector<std::string> unusedUntold;  // of those, the ones no end has named yet
};

struct FilesState {
    DoorDirectoryState door;
    // The run acts as the door directory's owner (account_text.h).
    bool actsAsDirectoryOwner = false;
};

extern FilesState Files;

// Puts the files layer back as a run starts it: the door directory closes.
void ResetFilesState();

}  // namespace platform
