// A file this run made, and taking it back: a run that leaves without saving
// removes what it made at its start, but only while the file is still the one
// it made, as it made it — never what another program put there meanwhile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include "platform/files/file_name.h"

namespace platform {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The entry `path` names (a door file in any letter case), not following a
// link; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const FileName& path);

// Removes the entry `path` names when it is the regular file `made` and holds
// exactly `bytes`; true when it was removed. The caller holds the save lock,
// so no run of this program saves into it meanwhile.
bool RemoveIfStillMade(const FileName& path, const FileIdentity& made, std::span<const std::uint8_t> bytes);

}  // namespace platform
