#include "platform/files/door_file_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names in the directory that match each of `wanted` in any case, by one
// listing; false when it cannot be listed.
bool ListMatches(int directory, std::span<const std::string_view> wanted, std::vector<std::vector<std::string>>& matches) {
    // A descriptor of its own: the listing moves the position it lists from.
    int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return false;
    // A failed read of the listing is one that cannot be listed.
    const bool whole = ForEachEntry(listed, [&](const char* name) {
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (SameInAnyCase(name, wanted[i])) matches[i].emplace_back(name);
    });
    ::close(listed);  // only listed
    return whole;
}

}  // namespace

bool SameInAnyCase(std::string_view first, std::string_view second) {
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

NameMatch MatchName(std::span<const std::string> entries, std::string_view wanted) {
    NameMatch match;
    for (const std::string& entry : entries)
        if (SameInAnyCase(entry, wanted)) match.others.push_back(entry);
    std::sort(match.others.begin(), match.others.end());
    if (match.others.size() == 1) {
        match.name = std::move(match.others.front());
        match.others.clear();
        return match;
    }
    auto exact = std::find(match.others.begin(), match.others.end(), wanted);
    if (match.others.empty() || exact != match.others.end()) {
        match.name = std::string(wanted);
        if (exact != match.others.end()) match.others.erase(exact);
    }
    return match;
}

std::vector<NameMatch> FindEntries(int directory, std::span<const std::string_view> wanted) {
    std::vector<std::vector<std::string>> matches(wanted.size());
    const bool listed = ListMatches(directory, wanted, matches);
    std::vector<NameMatch> found;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        found.push_back(listed ? MatchName(matches[i], wanted[i]) : NameMatch{std::string(wanted[i]), {}});
    return found;
}

NameMatch FindEntry(int directory, std::string_view wanted) {
    return std::move(FindEntries(directory, std::span(&wanted, 1)).front());
}

}  // namespace platform
