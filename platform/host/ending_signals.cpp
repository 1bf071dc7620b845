#include "platform/host/ending_signals.h"

#include "platform/files/end_clean_ups.h"

namespace platform {
namespace {

// The process's signal mask, held in nested steps: no layer's reset touches it.
sigset_t beforeHold;
int holds = 0;

}  // namespace

void CleanUpForTheEnd() { RunEndCleanUps(); }

void EndProcess(int exitCode) {
    CleanUpForTheEnd();
    ::_exit(exitCode);
}

// sigfillset and sigprocmask fail only on a bad set or way, and these are fixed:
// their results are not looked at.
void HoldEverySignal() {
    if (holds++ > 0) return;
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &beforeHold);
}

void ReleaseEverySignal() {
    // Pre: a matching hold came before. After two holds, the first release leaves 1 and returns;
    // the second reaches 0 and restores the mask.
    if (--holds > 0) return;
    ::sigprocmask(SIG_SETMASK, &beforeHold, nullptr);
}

}  // namespace platform
