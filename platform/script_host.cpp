#include "platform/script_host.h"

#include <unistd.h>

#include <string>
#include <thread>

#include "platform/dos_files.h"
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

}  // namespace

void InstallScriptHost() { InstallHost(scriptHost); }

}  // namespace platform
