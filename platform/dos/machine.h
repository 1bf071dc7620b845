// The machine the DOS program runs on: its display, keyboard, timer, speaker,
// clock and the end of the run. The program installs a host that is the
// user's terminal or a run without one (platform/host/), unit tests an
// in-memory host (platform/testing/). Above platform/ only the program's start
// and the texts of a date (LocalDateTime) use it.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/key_press.h"

namespace platform {

struct LocalDateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Machine {
public:
    virtual ~Machine() = default;
    // Shows Dos.TextBuffer and the cursor (position from the console, shape from the BIOS).
    virtual void Present() = 0;
    // Presents, then waits for one DOS key code (0 announces an extended key's
    // scan code, which the next call returns).
    virtual std::uint8_t ReadKeyCode() = 0;
    // Presents, then waits for the next key with the bytes the terminal sent for
    // it (its codes may be none). A host without a terminal gives no bytes.
    virtual KeyPress ReadKeyPress();
    // What the host shows the screen on, in a line ("" without a terminal).
    virtual std::string Describe() { return {}; }
    // The keys of the screen that stands, shown beside the DOS screen where
    // there is room (none: nothing shown). Kept until the next call.
    virtual void ShowKeyLine(std::span<const std::string_view>) {}
    // Presents, then waits.
    virtual void Delay(std::chrono::milliseconds duration) = 0;
    // Presents, then waits while keys typed meanwhile are dropped, but for the
    // quit keys (F10, Ctrl-\), which end the run as they do at a key read.
    virtual void WaitQuitable(std::chrono::milliseconds duration) { Delay(duration); }
    virtual void Bell() = 0;
    virtual LocalDateTime Now() = 0;
    // The last step of every end: the screen is presented and left readable, the
    // terminal restored, the report (when not empty) written to stderr, and the
    // process ends with the code.
    [[noreturn]] virtual void End(int exitCode, const std::string& report) = 0;
};

void InstallMachine(Machine& machine);
Machine& CurrentMachine();

// The system clock's local date and time, for the hosts that run on it.
LocalDateTime SystemDateTime();

}  // namespace platform
