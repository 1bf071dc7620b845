#include "platform/host/script_host.h"

#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/dos/machine.h"
#include "platform/files/file_save.h"
#include "platform/host/ending_signals.h"

namespace platform {
namespace {

class ScriptHost final : public Machine {
public:
    void Present() override {}
    // Pre: never called; a scripted run has no keyboard, so asking for a key ends it.
    std::uint8_t ReadKeyCode() override { End(1, "lastuser-setup: no keyboard in a run without the screen"); }
    void Delay(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    void Bell() override {}
    LocalDateTime Now() override { return SystemDateTime(); }
    [[noreturn]] void End(int exitCode, const std::string& report) override {
        if (!report.empty()) {
            std::string line = report + "\n";
            [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
        }
        EndProcess(exitCode);
    }
};

ScriptHost scriptHost;

// A signal from outside during a save leaves no temporary file, as on the screen.
void OnEndingSignal(int signal) { EndProcess(128 + signal); }

void OnWriteSignal(int signal, siginfo_t* info, void*) {
    if (!RaisedByOwnWrite(info)) OnEndingSignal(signal);
}

void OnCrashSignal(int signal) {
    CleanUpForTheEnd();
    // The handler was reset on entry: the fault's default action follows.
    ::raise(signal);
}

}  // namespace

// sigaction fails only on a signal that cannot be caught, and these can all be:
// its results are not looked at.
void InstallScriptHost() {
    InstallMachine(scriptHost);
    struct sigaction ending {};
    ending.sa_handler = OnEndingSignal;
    ForEachEndingSignal([&ending](int signal) { ::sigaction(signal, &ending, nullptr); });
    struct sigaction crash {};
    crash.sa_handler = OnCrashSignal;
    crash.sa_flags = SA_RESETHAND;
    for (int signal : CrashSignals) ::sigaction(signal, &crash, nullptr);
    // A file-size limit fails the save (101). A reader that went away ends the
    // run quietly, as it ends the standard tools in a pipeline.
    struct sigaction write {};
    write.sa_sigaction = OnWriteSignal;
    write.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGXFSZ, &write, nullptr);
    ::sigaction(SIGPIPE, &ending, nullptr);
    InstallSignalHold({HoldEverySignal, ReleaseEverySignal});
}

}  // namespace platform
