/*
 * Holds the one installed Machine that CurrentMachine hands out, and gives hosts two ready parts:
 * a key read built on ReadKeyCode, and the system clock's local time.
 */
#include "platform/dos/machine.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// Outside the layer's record (dos_state.h): a host installs itself, then resets the layers.
Machine* installedMachine = nullptr;
}

KeyPress Machine::ReadKeyPress() {
    KeyPress press;
    press.codes.push_back(ReadKeyCode());
    if (press.codes.front() == 0) press.codes.push_back(ReadKeyCode());
    return press;
}

void InstallMachine(Machine& machine) { installedMachine = &machine; }

Machine& CurrentMachine() {
    if (installedMachine == nullptr) {
        std::fputs("lastuser-setup: no machine installed\n", stderr);
        std::abort();
    }
    return *installedMachine;
}

LocalDateTime SystemDateTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 give 2024 and 1; 987,654,321
    // nanoseconds give 98 hundredths.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace platform
