// An in-memory host for unit tests: scripted key codes, a virtual clock so
// delays cost nothing, and the end of the program as an exception.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.h"
#include "platform/dos/machine.h"

namespace platform {

// Thrown by End: the test sees the exit code and the stderr report.
struct ProgramEnded {
    int exitCode;
    std::string report;
};

// Thrown when the program reads a key after the script has run out.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("the key script has run out") {}
};

class MemoryHost final : public Machine {
public:
    // Installs itself and puts the tested layer's state back to the start of
    // a run by `resetLayer`, that layer's own reset, which puts the layers
    // below it back too, so no test sees what another left.
    explicit MemoryHost(void (*resetLayer)() = ResetDosState);

    void Present() override { ++presents; }
    std::uint8_t ReadKeyCode() override;
    void Delay(std::chrono::milliseconds duration) override;
    void Bell() override { ++bells; }
    void ShowKeyLine(std::span<const std::string_view> keys) override { keyLine.assign(keys.begin(), keys.end()); }
    LocalDateTime Now() override;
    [[noreturn]] void End(int exitCode, const std::string& report) override;

    void PushKeys(std::initializer_list<std::uint8_t> codes);
    void PushText(std::string_view text);
    std::size_t PendingKeys() const { return keys.size(); }
    // After the keys pushed so far, `change` runs (a test's save of the file)
    // and the watched door file is looked at, as the terminal host does when
    // its watch sees a save; a look that comes back Later is made again
    // before each key that follows, until it is done.
    void PushFileChange(std::function<void()> change = {});

    // Row y (1-25) of Dos.TextBuffer as its characters.
    static std::string RowText(int y);

    std::deque<std::uint8_t> keys;
    std::chrono::milliseconds elapsed{0};
    std::chrono::milliseconds totalDelay{0};
    LocalDateTime clockStart{2026, 12, 22, 16, 30, 0, 0};
    // Readings the clock gives first, one per call, before the virtual clock.
    std::deque<LocalDateTime> clockReadings;
    int presents = 0;
    int bells = 0;
    std::vector<std::string> keyLine;  // the keys last shown

private:
    void LookWhereDue();

    struct FileChange {
        std::size_t beforeKey;  // the count of keys read when it comes
        std::function<void()> change;
    };
    std::deque<FileChange> fileChanges;
    std::size_t keysRead = 0;
    bool lookLater = false;
};

}  // namespace platform
