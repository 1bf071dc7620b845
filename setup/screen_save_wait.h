// How a screen's save waits for another run's save: as long as it takes, said
// below the closing screen's text, the quit keys still leaving. A run left
// there prints its changes as --set lines, so nothing typed is lost (as a
// screen's save or --edit's does when it stops).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/save_lock.h"
#include "setup/config_fields.h"

namespace setup {

inline constexpr std::string_view ChangesAfterTheWait = "this run's changes, to be made once the other run's save is done:";
// The lead of the changes a save that stops prints (platform::NoteForAStop).
inline constexpr std::string_view UnsavedChanges = "this run's changes, not saved; this command makes them:";

// The fields of `files` this run changed (each image against its read copy),
// as one command that sets them: "lastuser-setup: " and `lead`, saying what
// follows, "lastuser-setup -C DIR \", then one "  --set 'NAME=VALUE'" line
// each. Empty when none changed.
std::vector<std::string> ChangesAsSetLines(std::initializer_list<ConfigFileId> files,
                                           std::string_view lead = ChangesAfterTheWait);

// The wait of the save of `file`, told at (1, row) of the screen.
platform::LockPatience ScreenSavePatience(ConfigFileId file, int row);

}  // namespace setup
