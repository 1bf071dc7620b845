// A terminal's size in character cells, as the session measures it and the
// set-up falls back to.
#pragma once

namespace platform {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};

}  // namespace platform
