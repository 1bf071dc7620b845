// Walking a path one component at a time, following symbolic links here
// rather than in the kernel, so that whoever follows a link can first ask who
// owns it. Every step opens with O_PATH|O_NOFOLLOW: nothing on the way is
// opened for reading or writing, and a name swapped between two steps is seen
// as what it has become.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ReachedName {
    int directory = -1;              // the directory holding `name` (O_PATH), the caller's to close
    std::string name;                // its last component: not a symbolic link, maybe missing
    std::vector<uid_t> linkOwners;   // the owner of every link followed on the way
};

// Walks `path` from `start` (a directory descriptor or AT_FDCWD); a link in
// the last place is followed too. 0 or the errno: ENOENT for a missing
// directory on the way, ELOOP after 40 links.
int WalkPath(int start, std::string_view path, ReachedName& reached);

// The current directory as getcwd gives it; nothing when it cannot be read.
std::optional<std::string> CurrentDirectory();

// `path`, relative, as a path from `directory`; a leading "." or "./" adds
// nothing to the name a report shows.
std::string PathFrom(std::string directory, std::string_view path);

}  // namespace platform
