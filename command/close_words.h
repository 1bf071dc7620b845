// Close words for messages that stop short of the fix: the option, name or
// value a user most likely meant.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace command {

// How many single-character insertions, deletions and changes turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate that `word` begins, else the nearest within two edits (the
// first of equals); nothing when none is that close or `word` is one of them.
std::optional<std::string_view> ClosestWord(std::string_view word, std::span<const std::string_view> candidates);

}  // namespace command
