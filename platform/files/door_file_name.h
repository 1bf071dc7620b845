// Which entry of the door's directory a door file is. DOS kept names in upper
// case and matched them in any case, so a directory copied from a DOS machine
// holds LASTUSER.CFG where the program asks for lastuser.CFG: a door file is
// the entry whose name is its name in any ASCII letter case.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct NameMatch {
    // The entry to use: the one match, else the name as asked for (the exact
    // spelling among several, or the spelling a new file takes). Empty when
    // two or more match and none is spelled as asked.
    std::string name;
    // The other matches, beside the exact spelling that is used; or, when no
    // name can be chosen, every match.
    std::vector<std::string> others;
};

// The names equal letter for letter, A-Z as a-z; other bytes as they are.
bool SameInAnyCase(std::string_view first, std::string_view second);

// The choice among a directory's entries; `others` sorted.
NameMatch MatchName(std::span<const std::string> entries, std::string_view wanted);

// The choice among the entries of the open directory `directory`, listed
// through a descriptor of its own; where the directory may be entered but not
// listed, the name as asked for.
NameMatch FindEntry(int directory, std::string_view wanted);
// FindEntry of each of `wanted`, in their order, by one listing.
std::vector<NameMatch> FindEntries(int directory, std::span<const std::string_view> wanted);

// Calls `each` with the name of every entry of the directory `listed` is open
// on (for reading, and its own: the listing moves its position); false when a
// read of the listing failed, after the entries read before it. Read with
// getdents64 into a buffer on the stack: a DIR stream would allocate 32 KiB
// for each listing, heap that stays dirty, and ask the descriptor's status
// and flags first.
template <class Each>
bool ForEachEntry(int listed, Each&& each) {
    alignas(dirent64) char entries[2048];
    for (;;) {
        const ssize_t count = ::getdents64(listed, entries, sizeof entries);
        if (count <= 0) return count == 0;
        for (ssize_t at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            each(static_cast<const char*>(entry->d_name));
            at += entry->d_reclen;
        }
    }
}

}  // namespace platform
