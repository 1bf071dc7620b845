// Saving a whole file image so that the file is never left short or empty.
//
// The new image goes to an unnamed temporary file in the directory of the
// file (O_TMPFILE; a hidden named one where the filesystem lacks it,
// ".NAME.lastuser-setup-XXXXXXXXXXXX.tmp"), is flushed, takes the old file's owner, group and permission
// bits (never a setuid or setgid bit), and is then put in place of the old
// file by one rename: an atomic save. Everything is done relative to the
// descriptor of the file's directory, so no path is resolved again. A file
// reached through a symbolic link into another directory, and every file a
// new one could not stand for as it was — a directory the user cannot write,
// more than one hard link, an access ACL, an owner that cannot be kept — is
// written over in place with one write and flushed:
// not atomic, but the file keeps its inode, links and owner, and no second
// directory takes a new file. A link to a missing file is refused.
//
// A kill -9 while the image is written leaves nothing: the temporary file has
// no name yet. It gets a hidden name just before the rename over the old file,
// with every signal held between the two; only a kill -9 or a power cut
// there (or while a named temporary file is written) can leave a hidden
// complete copy, which the next save of the same file removes once it is a
// minute old (only a regular file of one link, the acting account's, in that
// very name form). Any other end removes a named temporary file at once.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_status.h"
#include "platform/files/file_open.h"

namespace platform {

enum class SaveWay : std::uint8_t { None, Replace, Create, InPlace };

struct FileSave {
    SaveWay way = SaveWay::None;
    int target = -1;        // the old file (Replace, InPlace)
    int temp = -1;          // the new file (Replace, Create)
    std::string tempName;   // a named temporary file's name in place.directory; empty while unnamed
    FileLocation place;     // the directory the new file goes in and the name it takes
    struct stat old {};     // the old file as it was
};

// The file is there and holds exactly `image`, no byte more or less: a save
// of it would change nothing, and is not made, so its inode and times stay.
// Looks only, with a read-only open.
bool FileHolds(const FileName& name, std::span<const std::uint8_t> image);

// Checks and opens what the save needs; Ok or the status with its cause
// (the old file untouched).
FileResult BeginSave(const FileName& name, FileSave& save);
// Writes the image and puts it in place; Ok or the status. Ends the save.
FileResult FinishSave(FileSave& save, std::span<const std::uint8_t> image);
// Ends a save without writing anything; nothing is left behind.
void AbandonSave(FileSave& save);

// Removes the named temporary file of a save under way. Async-signal-safe;
// registered as a clean-up of every end (end_clean_ups.h).
void DiscardUnfinishedSaves();

// How the steps that name or rename a temporary file hold every signal, so
// that a handler's DiscardUnfinishedSaves never sees one done without the
// other. The host that handles signals installs it (host/ending_signals.h);
// without one nothing is held.
struct SignalHold {
    void (*hold)() = nullptr;     // holds every signal
    void (*release)() = nullptr;  // the signals as they were before the hold
};
void InstallSignalHold(SignalHold hold);

// A hidden copy left by a killed save: ".NAME.lastuser-setup-", twelve letters
// or digits, ".tmp".
bool IsLeftoverName(std::string_view entry, std::string_view fileName);
inline constexpr std::chrono::seconds LeftoverAge{60};

}  // namespace platform
