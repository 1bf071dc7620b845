#include "platform/files/door_directory.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/files/door_file_name.h"
#include "platform/files/files_state.h"

namespace platform {
namespace {

void NoteUnused(const std::string& entry) {
    DoorDirectoryState& door = Files.door;
    std::string path = door.path + entry;
    if (std::find(door.unusedNoted.begin(), door.unusedNoted.end(), path) != door.unusedNoted.end()) return;
    door.unusedNoted.push_back(path);
    door.unusedUntold.push_back(std::move(path));
}

}  // namespace

void KeepDoorDirectory(int descriptor, const struct stat& status, std::string wholePath) {
    CloseDoorDirectory();
    Files.door = {descriptor, status, std::move(wholePath), {}, {}};
}

const struct stat& DoorDirectoryStatus() { return Files.door.status; }

const std::string& DoorDirectoryPath() { return Files.door.path; }

bool DoorDirectoryRemoved() {
    struct stat now {};
    return Files.door.descriptor >= 0 && ::fstat(Files.door.descriptor, &now) == 0 && now.st_nlink == 0;
}

NameMatch FindDoorEntry(int directory, std::string_view name) {
    NameMatch match = FindEntry(directory, name);
    if (!match.name.empty())
        for (const std::string& other : match.others) NoteUnused(other);
    return match;
}

FileName FindDoorFile(std::string name) {
    FileName file = FileName::InDoorDirectory(Files.door.descriptor, std::move(name));
    FindAgain(file);
    return file;
}

void FindAgain(FileName& file) {
    if (file.IsDoorFile()) file.KeepFound(FindDoorEntry(file.Directory(), file.Text()));
}

std::vector<std::string> TakeUnusedEntries() { return std::exchange(Files.door.unusedUntold, {}); }

void CloseDoorDirectory() {
    // Only looked up in and listed through this descriptor: its close loses nothing.
    if (Files.door.descriptor >= 0) ::close(Files.door.descriptor);
    Files.door = {};
}

}  // namespace platform
