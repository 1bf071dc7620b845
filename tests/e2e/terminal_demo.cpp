// The terminal host on its own: shows the demo screen, then the DOS codes of
// the keys typed, one group per Enter on the bottom row ("#3: 0 72" after Up,
// Enter). Ctrl-G rings the bell, Ctrl-D waits a second. Esc ends it with code 0.
//
//   terminal_demo [--cursor=normal|hidden|stored]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/console.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/run_time.h"
#include "platform/dos/text_buffer.h"
#include "platform/host/terminal_host.h"
#include "platform/host/terminal_host_setup.h"
#include "tests/e2e/terminal_demo_screen.h"

namespace {

void ApplyCursorArgument(std::string_view argument) {
    if (argument == "--cursor=hidden") platform::SetBiosCursorShape(0x20, 0x07);
    // A one-line shape is the stored cursor shape.
    if (argument == "--cursor=stored") platform::SetBiosCursorShape(0x07, 0x07);
}

[[noreturn]] void ShowKeys() {
    int groups = 0;
    std::string codes;
    bool scanCodeNext = false;
    for (;;) {
        std::uint8_t code = platform::ReadKey();
        if (!scanCodeNext && code == 27) platform::Halt(0);
        if (!scanCodeNext && code == 13) {
            std::string row = "#" + std::to_string(++groups) + ":" + codes;
            e2e::WriteDemoRow(e2e::KeyRow, row.substr(0, platform::ScreenColumns - 1));
            platform::GotoXY(static_cast<int>(std::min<std::size_t>(row.size(), 79)) + 1, e2e::KeyRow);
            codes.clear();
            continue;
        }
        if (!scanCodeNext && code == 7) platform::WriteChar(7);
        if (!scanCodeNext && code == 4) platform::Delay(std::chrono::seconds(1));
        scanCodeNext = !scanCodeNext && code == 0;
        codes += " " + std::to_string(code);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    platform::SetProgramEnvironmentFromSystem();
    platform::TerminalSetup terminal;
    if (!platform::SetUpTerminalHost({}, terminal, error)) {
        std::fprintf(stderr, "terminal_demo: %s\n", error.c_str());
        return 1;
    }
    platform::StartTerminalHost(std::move(terminal));
    e2e::DrawDemoScreen();
    platform::GotoXY(4, e2e::KeyRow);
    for (int i = 1; i < argc; ++i) ApplyCursorArgument(argv[i]);
    ShowKeys();
}
