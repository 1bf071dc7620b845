// The live view: while the setup screen or the protocol list stands, a save
// another program makes to its file (a script's --set, another sysop's
// screen, a copy) shows at once. Between keys, the watched file is read under
// the save lock, taken without waiting; what this run has not changed takes
// the file's new value and the screen is drawn again; what the sysop changed
// stays, and wins at the save. A file removed, cut short or unreadable
// meanwhile changes nothing shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/files/file_name.h"
#include "setup/config_fields.h"

namespace setup {

// Starts the view of `file` for the screen that shows `mine`; `read` is what
// this run read of the file (the bytes it is compared with). `redraw` draws
// the values again after another save was taken, passing over HeldField.
void StartLiveView(ConfigFileId id, const platform::FileName& file, std::span<std::uint8_t> read,
                   std::span<std::uint8_t> mine, void (*redraw)());
// Ends it: nothing more is taken in (the save's merge does the rest).
void EndLiveView();

// The field under the cursor, named by a byte of it: never changed while
// edited. Let go, it takes what waited for it when the sysop left it as read.
void HoldField(std::size_t offset);
void LetFieldGo();
std::optional<std::size_t> HeldField();

}  // namespace setup
