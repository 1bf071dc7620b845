#include "platform/host/ending_signals.h"

namespace platform {
namespace {

sigset_t beforeHold;
int holds = 0;

}  // namespace

void HoldEverySignal() {
    if (holds++ > 0) return;
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &beforeHold);
}

void ReleaseEverySignal() {
    if (--holds > 0) return;
    ::sigprocmask(SIG_SETMASK, &beforeHold, nullptr);
}

}  // namespace platform
