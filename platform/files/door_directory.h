// The door's directory, opened once at the start of a run. Every file of the
// door is opened, made, linked and renamed relative to this descriptor, so no
// path is resolved again while the program runs: a directory renamed or
// replaced by a link meanwhile changes nothing of where the files go.
#pragma once

#include <sys/stat.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_name.h"

namespace platform {

// Keeps an opened directory as the door's (door_directory_open.h opens it):
// its descriptor, its status and its whole path. A directory kept before is
// closed.
void KeepDoorDirectory(int descriptor, const struct stat& status, std::string wholePath);

// The directory as it was when opened: its owner decides whose run root's is.
const struct stat& DoorDirectoryStatus();
// Its whole path with a trailing "/", for reports.
const std::string& DoorDirectoryPath();

// The directory was removed since it was opened (its status shows no links):
// nothing can be made or found in it any more.
bool DoorDirectoryRemoved();

// The entry door file `name` is in the door directory open as `directory`, in
// any letter case (door_file_name.h), found by one listing. The other matches
// beside the exact spelling are kept for the end, once a run.
NameMatch FindDoorEntry(int directory, std::string_view name);

// Door file `name` of the door's directory, its entry found now.
FileName FindDoorFile(std::string name);
// Door files `names`, in their order, their entries found now by one listing.
std::vector<FileName> FindDoorFiles(std::span<const std::string_view> names);
// A door file's entry found again, for what may have changed since the last
// look: a save's, under the lock; a look of the live view. A path: nothing.
void FindAgain(FileName& file);
// FindAgain of each of `files`, those of one directory by one listing.
void FindAgain(std::span<FileName* const> files);
// The whole paths of those entries the ends have not named yet, once for
// each such entry of the run ("also here: ..." at the end, run_time.h).
std::vector<std::string> TakeUnusedEntries();

// Closes the directory; the next run of a test opens its own.
void CloseDoorDirectory();

}  // namespace platform
