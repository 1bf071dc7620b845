#pragma once

#include <sys/stat.h>

namespace platform {

// One file (or directory) by device and inode, whatever its names.
inline bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace platform
