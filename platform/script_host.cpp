#include "platform/script_host.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

#include "platform/file_save.h"
#include "platform/host.h"

namespace platform {
namespace {

class ScriptHost final : public Host {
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
        DiscardUnfinishedSaves();
        ::_exit(exitCode);
    }
};

ScriptHost scriptHost;

// A signal from outside during a save leaves no temporary file, as on the screen.
void OnEndingSignal(int signal) {
    DiscardUnfinishedSaves();
    ::_exit(128 + signal);
}

}  // namespace

void InstallScriptHost() {
    InstallHost(scriptHost);
    struct sigaction ending {};
    ending.sa_handler = OnEndingSignal;
    for (int signal : std::to_array({SIGTERM, SIGHUP, SIGINT, SIGQUIT})) ::sigaction(signal, &ending, nullptr);
    // A file-size limit makes the write fail (status 101) instead of killing the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform
