// How the program names a file: a door file by its name in the door's
// directory (door_directory.h), any other file by its path. A door file's
// whole path is made only for messages (WholePathOf, file_open.h).
#pragma once

#include <string>
#include <utility>

namespace platform {

class FileName {
public:
    // A path as the user gives it. One that runs through the door's directory
    // as the data directory spells it names that door file, told once, here.
    FileName() = default;
    // Not explicit: a path is a file's name wherever one is asked for.
    FileName(std::string path);
    FileName(const char* path) : FileName(std::string(path)) {}

    // Door file `name` (no "/") of the door's directory.
    static FileName InDoorDirectory(std::string name);

    bool IsDoorFile() const { return door; }
    // The name in the door's directory for a door file, else the path.
    const std::string& Text() const { return text; }

private:
    FileName(std::string name, bool doorFile) : text(std::move(name)), door(doorFile) {}

    std::string text;
    bool door = false;
};

}  // namespace platform
