// How the program names a file: a door file by the descriptor of the opened
// door directory and its name there, any other file by its path. No path is
// ever built for a door file but the whole one of a message (WholePathOf,
// file_open.h).
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/files/door_file_name.h"

namespace platform {

class FileName {
public:
    FileName() = default;
    // Any file by its path as the user gives it (--set-from FILE, a test's own file).
    explicit FileName(std::string path) : text(std::move(path)) {}

    // Door file `name` (no "/") of the door directory open as `directory` (the
    // run's descriptor, never closed through this), its entry not looked up yet.
    static FileName InDoorDirectory(int directory, std::string name) {
        FileName file(std::move(name));
        file.directory = directory;
        file.door = true;
        return file;
    }

    bool IsDoorFile() const { return door; }
    // The door directory's descriptor for a door file (-1 before one is
    // open: nothing is found there), else -1.
    int Directory() const { return directory; }
    // The name asked for in the door's directory for a door file, else the path.
    const std::string& Text() const { return text; }

    // The entry the door file was last found as in any letter case, kept so
    // that every step of a start-up uses one listing; nothing before a lookup.
    const std::optional<NameMatch>& Found() const { return found; }
    void KeepFound(NameMatch match) { found = std::move(match); }

private:
    std::string text;
    int directory = -1;
    bool door = false;
    std::optional<NameMatch> found;
};

}  // namespace platform
