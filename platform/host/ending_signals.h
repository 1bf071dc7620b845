// The signals that end the program, by how they end it; one list for every host.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <array>

namespace platform {

// Every signal whose default action ends the process, sent from outside: the
// program cleans up and ends with 128 + the signal. The real-time signals join
// these at run time (ForEachEndingSignal).
inline constexpr auto EndingSignals = std::to_array({SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                                     SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT});
// Faults: clean up, then the default action (a core where allowed).
inline constexpr auto CrashSignals = std::to_array({SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS});
// Raised by the program's own write (a file-size limit, a pipe without a
// reader), which then fails with its status; sent by another process, they end it.
inline constexpr auto WriteSignals = std::to_array({SIGXFSZ, SIGPIPE});

// A write signal that the program's own write raised: the kernel names the
// process itself as its sender, and the write then fails with its status.
// Async-signal-safe.
inline bool RaisedByOwnWrite(const siginfo_t* info) {
    return info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid();
}

template <class Action>
void ForEachEndingSignal(Action each) {
    for (int signal : EndingSignals) each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// What every end of the process undoes first, however it comes (a host's End,
// a signal, the lost terminal, a crash): the registered clean-ups
// (files/end_clean_ups.h), such as a save's temporary file. Async-signal-safe.
void CleanUpForTheEnd();
// CleanUpForTheEnd, then the process ends with the code. Async-signal-safe.
[[noreturn]] void EndProcess(int exitCode);

// Every signal held, and back to the mask before: the hold of the steps of a
// save that name or rename a temporary file (file_save.h), which every host
// that handles signals installs with its handlers. A hold within a hold keeps
// the mask of the outer one.
void HoldEverySignal();
void ReleaseEverySignal();

}  // namespace platform
