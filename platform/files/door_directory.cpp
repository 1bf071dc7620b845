#include "platform/files/door_directory.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/files/door_file_name.h"
#include "platform/files/message_quote.h"

namespace platform {
namespace {

int doorDirectory = -1;
struct stat doorStatus {};
std::string doorPrefix;  // as the data directory spells it: what door file names begin with
std::string doorPath;    // whole, for reports
std::vector<std::string> unusedNoted;  // whole paths already named at an end
std::vector<std::string> unusedNotes;

void NoteUnused(const std::string& entry) {
    std::string path = doorPath + entry;
    if (std::find(unusedNoted.begin(), unusedNoted.end(), path) != unusedNoted.end()) return;
    unusedNoted.push_back(path);
    unusedNotes.push_back("also here: " + QuotedIfNeeded(path) + ", which this run does not use");
}

std::string SpellingList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and as " : ", as ") + QuotedIfNeeded(names[i]);
    return list;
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

bool DoorFileName(std::string_view name, std::string& inDirectory) {
    if (doorDirectory < 0 || !name.starts_with(doorPrefix)) return false;
    std::string_view rest = name.substr(doorPrefix.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
    inDirectory = std::string(rest);
    return true;
}

FileResult FindDoorEntry(std::string_view name, std::string& entry) {
    NameMatch match = FindEntry(doorDirectory, name);
    if (match.name.empty())
        return {DosStatus::AccessDenied, "here as " + SpellingList(match.others) + ": name the one to use " + QuotedIfNeeded(name)};
    for (const std::string& other : match.others) NoteUnused(other);
    entry = std::move(match.name);
    return DosStatus::Ok;
}

std::vector<std::string> TakeUnusedEntryNotes() { return std::exchange(unusedNotes, {}); }

void CloseDoorDirectory() {
    // Only looked up in and listed through this descriptor: its close loses nothing.
    if (doorDirectory >= 0) ::close(doorDirectory);
    doorDirectory = -1;
    doorStatus = {};
    doorPrefix.clear();
    doorPath.clear();
    unusedNoted.clear();
    unusedNotes.clear();
}

}  // namespace platform
