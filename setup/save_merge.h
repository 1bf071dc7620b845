// A save writes what this run changed onto the file as it is now, so that the
// changes another run saved meanwhile are not lost. A field counts as changed
// when its bytes differ from what this run read; the other fields take the
// file's bytes of the moment, the bytes the program never changes too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/config_fields.h"

namespace setup {

struct MergedSave {
    std::vector<std::uint8_t> image;  // what the save writes
    // The fields another program changed since this run read the file: its
    // value stayed, or this run's own change of the field replaced it.
    std::vector<std::string> kept;
    std::vector<std::string> overridden;
};

// `read`: the file as this run read it; `mine`: what this run has now;
// `now`: the file as it is at the save. Pre: all three are the file's size.
MergedSave MergeChanges(ConfigFileId file, std::span<const std::uint8_t> read, std::span<const std::uint8_t> mine,
                        std::span<const std::uint8_t> now);

// A save another program made while a screen stands, taken in as it comes:
// each field this run has not changed (`mine` equal to `read`) takes the
// file's bytes `now`, in `mine` and in `read`, so the end names it neither
// kept nor overridden; a field this run changed keeps this run's value, which
// the save's merge lets win. The field whose bytes hold `held` (the one under
// the cursor) waits for a later call. True when `mine` changed.
bool TakeOtherSave(ConfigFileId file, std::span<const std::uint8_t> now, std::span<std::uint8_t> read,
                   std::span<std::uint8_t> mine, std::optional<std::size_t> held = std::nullopt);

// "PATH was changed by another program meanwhile: kept a, b; overridden c",
// or empty when no other program changed the file.
std::string MergeNotice(std::string_view path, const MergedSave& merged);

}  // namespace setup
