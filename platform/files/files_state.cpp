#include "platform/files/files_state.h"

#include <unistd.h>

namespace platform {

FilesState Files;

void ResetFilesState() {
    // The door directory is only looked up in and listed through: its close loses nothing.
    if (Files.door.descriptor >= 0) ::close(Files.door.descriptor);
    Files = {};
}

}  // namespace platform
