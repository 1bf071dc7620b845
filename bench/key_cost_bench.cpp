// The in-process cost of one key in a colour field of the setup screen, step
// by step and as a whole: the terminal's bytes decoded, the field edited and
// the text buffer redrawn, the changed cells rendered into a memory string.
// Keys alternate Down and Up, as xterm sends them in application cursor mode.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/machine.h"
#include "platform/dos/text_buffer.h"
#include "platform/host/current_frame.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/config_record.h"
#include "setup/field_editors.h"
#include "setup/setup_screen.h"

namespace {

constexpr std::array<std::string_view, 2> DownUp = {"\x1bOB", "\x1bOA"};
constexpr std::array<std::uint8_t, 4> DownUpCodes = {0, 80, 0, 72};
constexpr std::uint8_t EnterCode = 13;
constexpr int KeysPerPass = 100;
constexpr std::size_t NameColourOffset = 1;  // "Color name caller", row 6

platform::TerminalProfile Xterm256Profile() {
    platform::TerminalProfile profile;
    profile.colours = platform::ColourLevel::TwoFiftySix;
    profile.charset = platform::Charset::Utf8;
    return profile;
}
const platform::TerminalProfile Xterm256 = Xterm256Profile();

void DrawDefaultSetupScreen() {
    screen::InitScreenToolkit();
    setup::SetConfigDefaults();
    screen::Screen.FieldNavKeys = 1;
    setup::DrawSetupScreen();
}

// Seconds per key, from passes of KeysPerPass keys.
void CountKeys(benchmark::State& state) {
    state.counters["per_key"] = benchmark::Counter(
        KeysPerPass, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DecodeKey(benchmark::State& state) {
    platform::KeyDecoderState decoder;
    std::vector<std::uint8_t> codes;
    std::size_t turn = 0;
    for (auto _ : state) {
        codes.clear();
        for (char byte : DownUp[turn++ % 2]) platform::DecodeKeyByte(decoder, static_cast<std::uint8_t>(byte), codes);
        benchmark::DoNotOptimize(codes.data());
    }
}
BENCHMARK(DecodeKey);

// EditColor over the in-memory host, whose Present costs nothing.
void EditAndRedraw(benchmark::State& state) {
    platform::MemoryHost host{setup::ResetSetupState};
    DrawDefaultSetupScreen();
    for (auto _ : state) {
        for (int i = 0; i < KeysPerPass; ++i)
            host.keys.insert(host.keys.end(), DownUpCodes.begin() + (i % 2) * 2, DownUpCodes.begin() + (i % 2) * 2 + 2);
        host.keys.push_back(EnterCode);
        setup::EditColor(setup::ConfigBytes()[NameColourOffset]);
    }
    CountKeys(state);
}
BENCHMARK(EditAndRedraw);

// The frames before and after one Up, rendered by turns against what was sent.
void RenderKeyFrame(benchmark::State& state) {
    platform::MemoryHost host{setup::ResetSetupState};
    DrawDefaultSetupScreen();
    host.keys = {EnterCode};
    setup::EditColor(setup::ConfigBytes()[NameColourOffset]);
    const platform::Frame before = platform::CurrentFrame();
    host.keys = {0, 72, EnterCode};
    setup::EditColor(setup::ConfigBytes()[NameColourOffset]);
    const platform::Frame after = platform::CurrentFrame();

    platform::TerminalState terminal;
    platform::RenderFrame(before, Xterm256, terminal);
    std::size_t turn = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = platform::RenderFrame(turn++ % 2 == 0 ? after : before, Xterm256, terminal);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RenderKeyFrame);

// The terminal host's path without the terminal: bytes decoded on each key
// read, the frame rendered into a string on each present.
class MemoryTerminalHost final : public platform::Machine {
public:
    MemoryTerminalHost() { platform::InstallMachine(*this); }

    void Present() override {
        sink = platform::RenderFrame(platform::CurrentFrame(), Xterm256, terminal);
        sent += sink.size();
    }
    std::uint8_t ReadKeyCode() override {
        Present();
        if (codes.empty()) {
            if (keysLeft-- == 0) return EnterCode;
            for (char byte : DownUp[turn++ % 2])
                platform::DecodeKeyByte(decoder, static_cast<std::uint8_t>(byte), codes);
        }
        std::uint8_t code = codes.front();
        codes.erase(codes.begin());
        return code;
    }
    void Delay(std::chrono::milliseconds) override { Present(); }
    void Bell() override {}
    platform::LocalDateTime Now() override { return {}; }
    [[noreturn]] void End(int, const std::string&) override { std::abort(); }

    int keysLeft = 0;
    std::size_t sent = 0;

private:
    platform::KeyDecoderState decoder;
    platform::TerminalState terminal;
    std::vector<std::uint8_t> codes;
    std::string sink;
    std::size_t turn = 0;
};

void WholeKey(benchmark::State& state) {
    platform::MemoryHost resets{setup::ResetSetupState};  // a clean screen, console and exit chain
    MemoryTerminalHost host;
    DrawDefaultSetupScreen();
    host.Present();
    host.sent = 0;
    for (auto _ : state) {
        host.keysLeft = KeysPerPass;
        setup::EditColor(setup::ConfigBytes()[NameColourOffset]);
    }
    CountKeys(state);
    state.counters["bytes_per_key"] =
        benchmark::Counter(static_cast<double>(host.sent) / KeysPerPass, benchmark::Counter::kAvgIterations);
}
BENCHMARK(WholeKey);

}  // namespace

BENCHMARK_MAIN();
