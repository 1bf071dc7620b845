// How a program is built and linked, as readelf shows it: the shared libraries
// it names, whether it is position independent, has its relocations read-only
// (relro) and bound at once (bind-now), and whether its symbols are stripped.
#pragma once

#include <string>

namespace bench {

// For example "shared libtinfo, libc; PIE, relro, bind-now; stripped".
std::string Linkage(const std::string& path);

}  // namespace bench
