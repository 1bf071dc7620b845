/*
 * A path for which NameInDoorDirectory yields a name is kept as that name and marked a door file;
 * other paths stay as given.
 */
#include "platform/files/file_name.h"

#include <utility>

#include "platform/files/door_directory.h"

namespace platform {

FileName::FileName(std::string path) : text(std::move(path)) {
    if (std::string name; NameInDoorDirectory(text, name)) {
        text = std::move(name);
        door = true;
    }
}

FileName FileName::InDoorDirectory(std::string name) { return FileName(std::move(name), true); }

}  // namespace platform
