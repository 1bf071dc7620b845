#include "platform/files/door_directory.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/files/door_file_name.h"

namespace platform {
namespace {

int doorDirectory = -1;
struct stat doorStatus {};
std::string doorPrefix;  // as the data directory spells it: what door file names begin with
std::string doorPath;    // whole, for reports
std::vector<std::string> unusedNoted;  // whole paths already passed over
std::vector<std::string> unusedUntold;  // of those, the ones no end has named yet

void NoteUnused(const std::string& entry) {
    std::string path = doorPath + entry;
    if (std::find(unusedNoted.begin(), unusedNoted.end(), path) != unusedNoted.end()) return;
    unusedNoted.push_back(path);
    unusedUntold.push_back(std::move(path));
}

}  // namespace

void KeepDoorDirectory(int descriptor, const struct stat& status, std::string prefix, std::string wholePath) {
    CloseDoorDirectory();
    doorDirectory = descriptor;
    doorStatus = status;
    doorPrefix = std::move(prefix);
    doorPath = std::move(wholePath);
}

int DoorDirectoryDescriptor() { return doorDirectory; }

const struct stat& DoorDirectoryStatus() { return doorStatus; }

const std::string& DoorDirectoryPath() { return doorPath; }

bool DoorDirectoryRemoved() {
    struct stat now {};
    return doorDirectory >= 0 && ::fstat(doorDirectory, &now) == 0 && now.st_nlink == 0;
}

bool NameInDoorDirectory(std::string_view name, std::string& inDirectory) {
    if (doorDirectory < 0 || !name.starts_with(doorPrefix)) return false;
    std::string_view rest = name.substr(doorPrefix.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
    inDirectory = std::string(rest);
    return true;
}

bool FindDoorEntry(std::string_view name, std::string& entry, std::vector<std::string>& several) {
    NameMatch match = FindEntry(doorDirectory, name);
    if (match.name.empty()) {
        several = std::move(match.others);
        return false;
    }
    for (const std::string& other : match.others) NoteUnused(other);
    entry = std::move(match.name);
    return true;
}

std::vector<std::string> TakeUnusedEntries() { return std::exchange(unusedUntold, {}); }

void CloseDoorDirectory() {
    // Only looked up in and listed through this descriptor: its close loses nothing.
    if (doorDirectory >= 0) ::close(doorDirectory);
    doorDirectory = -1;
    doorStatus = {};
    doorPrefix.clear();
    doorPath.clear();
    unusedNoted.clear();
    unusedUntold.clear();
}

}  // namespace platform
