/*
 * Keeps the address of the one installed host and supplies what does not depend on a particular
 * host: key presses built from key codes, and the system clock. InstallHost must come before the
 * first CurrentHost, which otherwise aborts, and the host must outlive its use.
 */
#include "platform/dos/host.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Host* installedHost = nullptr;
}

KeyPress Host::ReadKeyPress() {
    KeyPress press;
    press.codes.push_back(ReadKeyCode());
    // F1 arrives as 0 and then 59, so both codes belong to one press.
    if (press.codes.front() == 0) press.codes.push_back(ReadKeyCode());
    return press;
}

void InstallHost(Host& host) { installedHost = &host; }

Host& CurrentHost() {
    if (installedHost == nullptr) {
        std::fputs("lastuser-setup: no host installed\n", stderr);
        std::abort();
    }
    return *installedHost;
}

LocalDateTime SystemDateTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0; 10'000'000 nanoseconds are one hundredth, which
    // gives 0 to 99.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace platform
