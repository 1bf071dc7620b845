// The door's directory, opened once at the start of a run. Every file of the
// door is opened, made, linked and renamed relative to this descriptor, so no
// path is resolved again while the program runs: a directory renamed or
// replaced by a link meanwhile changes nothing of where the files go.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>


namespace platform {

// Keeps an opened directory as the door's (door_directory_open.h opens it):
// its descriptor, its status, its name as the data directory spells it and
// its whole path. A directory kept before is closed.
void KeepDoorDirectory(int descriptor, const struct stat& status, std::string prefix, std::string wholePath);

// The directory's descriptor (opened for reading with O_DIRECTORY, or with
// O_PATH where it may not be read), -1 before one is kept. What every
// door file is relative to, and what a lock between runs may flock.
int DoorDirectoryDescriptor();
// The directory as it was when opened: its owner decides whose run root's is.
const struct stat& DoorDirectoryStatus();
// Its whole path with a trailing "/", for reports.
const std::string& DoorDirectoryPath();

// The directory was removed since it was opened (its status shows no links):
// nothing can be made or found in it any more.
bool DoorDirectoryRemoved();

// Whether `name` names one of the door's files (the directory as
// the data directory spells it, then a name without "/"), and its name there.
bool NameInDoorDirectory(std::string_view name, std::string& inDirectory);

// The entry door file `name` is in the directory, in any letter case
// (door_file_name.h): true with `entry` set, or false with the entries in
// `several` when two or more match and none is spelled as asked. The other
// matches beside the exact spelling are kept for the end, once a run.
bool FindDoorEntry(std::string_view name, std::string& entry, std::vector<std::string>& several);
// The whole paths of those entries the ends have not named yet, once for
// each such entry of the run ("also here: ..." at the end, run_time.h).
std::vector<std::string> TakeUnusedEntries();

// Closes the directory; the next run of a test opens its own.
void CloseDoorDirectory();

}  // namespace platform
