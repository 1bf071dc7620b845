// The door's directory, opened once at the start of a run. Every file of the
// door is opened, made, linked and renamed relative to this descriptor, so no
// path is resolved again while the program runs: a directory renamed or
// replaced by a link meanwhile changes nothing of where the files go.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/data_directory.h"

namespace platform {

// Opens the directory of FindDataDirectory. On the way a symbolic link is
// followed only when root, the account running the program or the account
// owning the directory reached owns it, so a link another account planted in
// the middle of the path cannot lead into a third account's directory. Called
// once, before any file is opened; nullopt, or the problem (exit 66).
std::optional<DataDirectoryProblem> OpenDoorDirectory();

// The directory's descriptor (opened for reading with O_DIRECTORY, or with
// O_PATH where it may not be read), -1 before OpenDoorDirectory. What every
// door file is relative to, and what a lock between runs may flock.
int DoorDirectoryDescriptor();
// The directory as it was when opened: its owner decides whose run root's is.
const struct stat& DoorDirectoryStatus();
// Its whole path with a trailing "/", for reports.
const std::string& DoorDirectoryPath();

// Whether `name` names one of the door's files (the directory as
// FindDataDirectory spells it, then a name without "/"), and its name there.
bool DoorFileName(std::string_view name, std::string& inDirectory);

// Closes the directory; the next run of a test opens its own.
void CloseDoorDirectory();

}  // namespace platform
