#include "platform/files/door_directory.h"

#include <unistd.h>

#include <utility>

namespace platform {
namespace {

int doorDirectory = -1;
struct stat doorStatus {};
std::string doorPrefix;  // as the data directory spells it: what door file names begin with
std::string doorPath;    // whole, for reports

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

bool DoorFileName(std::string_view name, std::string& inDirectory) {
    if (doorDirectory < 0 || !name.starts_with(doorPrefix)) return false;
    std::string_view rest = name.substr(doorPrefix.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
    inDirectory = std::string(rest);
    return true;
}

void CloseDoorDirectory() {
    if (doorDirectory >= 0) ::close(doorDirectory);
    doorDirectory = -1;
    doorStatus = {};
    doorPrefix.clear();
    doorPath.clear();
}

}  // namespace platform
