/*
 * Keeps a pointer to the current host, not a copy, so the installed host must outlive its use.
 * InstallHost must come before CurrentHost, which otherwise aborts.
 */
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Host* installedHost = nullptr;
}

void InstallHost(Host& host) { installedHost = &host; }

Host& CurrentHost() {
    if (installedHost == nullptr) {
        std::fputs("lastuser-setup: no host installed\n", stderr);
        std::abort();
    }
    return *installedHost;
}

}  // namespace platform
