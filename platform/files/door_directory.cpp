/*
 * Keeps the run's one door directory in Files.door and finds the entries of door files through its
 * descriptor. Lookups end in FindEntry or FindEntries, and matches passed over for a chosen one
 * are noted by whole path until TakeUnusedEntries hands them out. KeepDoorDirectory comes before
 * the lookups, and TakeUnusedEntries before CloseDoorDirectory, which clears the notes.
 */
#include "platform/files/door_directory.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/files/door_file_name.h"
#include "platform/files/files_state.h"

namespace platform {
namespace {

// unusedNoted remembers a path for as long as the directory is kept, unusedUntold only until it is
// taken, so a repeated lookup adds nothing new.
void NoteUnused(const std::string& entry) {
    DoorDirectoryState& door = Files.door;
    std::string path = door.path + entry;
    if (std::find(door.unusedNoted.begin(), door.unusedNoted.end(), path) != door.unusedNoted.end()) return;
    door.unusedNoted.push_back(path);
    door.unusedUntold.push_back(std::move(path));
}

// The other matches beside the entry used, kept for the end.
void NoteOthers(const NameMatch& match) {
    // With no name chosen, others holds every match and none was passed over for another, so
    // nothing is noted.
    if (!match.name.empty())
        for (const std::string& other : match.others) NoteUnused(other);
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
    NoteOthers(match);
    return match;
}

FileName FindDoorFile(std::string name) {
    FileName file = FileName::InDoorDirectory(Files.door.descriptor, std::move(name));
    FindAgain(file);
    return file;
}

std::vector<FileName> FindDoorFiles(std::span<const std::string_view> names) {
    std::vector<FileName> files;
    for (std::string_view name : names) files.push_back(FileName::InDoorDirectory(Files.door.descriptor, std::string(name)));
    std::vector<FileName*> each;
    // Pointers are taken only once files is full, as a growing vector would move its elements.
    for (FileName& file : files) each.push_back(&file);
    FindAgain(each);
    return files;
}

void FindAgain(FileName& file) {
    if (file.IsDoorFile()) file.KeepFound(FindDoorEntry(file.Directory(), file.Text()));
}

void FindAgain(std::span<FileName* const> files) {
    std::vector<FileName*> left;
    for (FileName* file : files)
        if (file->IsDoorFile()) left.push_back(file);
    while (!left.empty()) {
        const int directory = left.front()->Directory();
        // Files in directories 5, 7, 5 become 5, 5, 7: two listings instead of three. The front
        // file matches its own directory, so each round shrinks left and the loop ends.
        const auto others = std::stable_partition(left.begin(), left.end(),
                                                  [directory](const FileName* file) { return file->Directory() == directory; });
        std::vector<std::string_view> names;
        for (auto file = left.begin(); file != others; ++file) names.push_back((*file)->Text());
        std::vector<NameMatch> matches = FindEntries(directory, names);
        for (std::size_t i = 0; i < matches.size(); ++i) {
            NoteOthers(matches[i]);
            // FindEntries answers in the order of names, which is the order of left's first part,
            // so index i pairs them.
            left[i]->KeepFound(std::move(matches[i]));
        }
        left.erase(left.begin(), others);
    }
}

std::vector<std::string> TakeUnusedEntries() { return std::exchange(Files.door.unusedUntold, {}); }

void CloseDoorDirectory() {
    // Only looked up in and listed through this descriptor: its close loses nothing.
    if (Files.door.descriptor >= 0) ::close(Files.door.descriptor);
    Files.door = {};
}

}  // namespace platform
