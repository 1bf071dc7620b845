// One key as the terminal sent it: the console reads it through the host, the
// key decoder makes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Its bytes and the DOS codes they decode to, none when they name no key.
struct KeyPress {
    std::string bytes;
    std::vector<std::uint8_t> codes;
};

}  // namespace platform
