#include "platform/files/door_file_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names in the directory that match `wanted` in any case; false when it cannot be listed.
// Read with getdents64 into a buffer on the stack: a DIR stream would allocate
// 32 KiB for each listing, heap that stays dirty.
bool ListMatches(int directory, std::string_view wanted, std::vector<std::string>& matches) {
    // A descriptor of its own: the listing moves the position it lists from.
    int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return false;
    alignas(dirent64) char entries[2048];
    bool whole = true;
    for (;;) {
        const ssize_t count = ::getdents64(listed, entries, sizeof entries);
        if (count <= 0) {
            whole = count == 0;  // a failed read of the listing is one that cannot be listed
            break;
        }
        for (ssize_t at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            if (SameInAnyCase(entry->d_name, wanted)) matches.emplace_back(entry->d_name);
            at += entry->d_reclen;
        }
    }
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

NameMatch FindEntry(int directory, std::string_view wanted) {
    std::vector<std::string> matches;
    if (!ListMatches(directory, wanted, matches)) return {std::string(wanted), {}};
    return MatchName(matches, wanted);
}

}  // namespace platform
