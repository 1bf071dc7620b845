// How a screen's save waits for another run's save: as long as it takes, said
// below the closing screen's text, the quit keys still leaving. A run left
// there prints its changes as --set lines, so nothing typed is lost.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/save_lock.h"
#include "setup/config_fields.h"

namespace setup {

// The fields of `file` this run changed (its image against its read copy), as
// a command that sets them: a line saying what follows, "lastuser-setup -C
// DIR \", then one "  --set 'NAME=VALUE'" line each. Empty when none changed.
std::vector<std::string> ChangesAsSetLines(ConfigFileId file);

// The wait of the save of `file`, told at (1, row) of the screen.
platform::LockPatience ScreenSavePatience(ConfigFileId file, int row);

}  // namespace setup
