// What the set-up hands the running host (terminal_host_setup.h to
// terminal_host.h): the terminal's picture and strings, chosen once.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/host/terminal_size.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"

namespace platform {

// How long an ESC waits for the rest of a key's sequence: vim's ttimeoutlen,
// long enough for an arrow key that a slow link (ssh, tmux) splits.
inline constexpr std::chrono::milliseconds DefaultEscapeDelay{100};

struct TerminalSetup {
    TerminalProfile profile;
    std::vector<KeySequence> keys;
    bool pcAnsiKeys = false;  // DEL is Delete
    std::string description;
    std::string resetAttributes;
    std::string clearScreen;
    std::string enableLineDrawing;  // enacs, again where a restore may undo it
    bool hasFullScreen = false;
    TerminalSize fallbackSize{ScreenColumns, ScreenRows};
    std::chrono::milliseconds escapeDelay = DefaultEscapeDelay;  // ESCDELAY
    int input = -1;
};

}  // namespace platform
