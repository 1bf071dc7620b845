// The door layer's text output on the local console. Input: a series of
// writes, each an operation byte (bits 0-1: DoorWriteLn, LocalWriteLn,
// DoorWrite, bare CaptureAnsi; bit 2: the text is the rest of the input), the
// background, foreground and blink bytes (not for CaptureAnsi), a length byte
// unless bit 2 is set, and the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/output/ansi_capture.h"
#include "door/output/ansi_interpreter.h"
#include "door/output/output_pipeline.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/input_reader.h"
#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"

namespace {

enum class Write : std::uint8_t { DoorWriteLn, LocalWriteLn, DoorWrite, Capture };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MemoryHost host{door::ResetOutputState};
    InputReader input(data, size);

    while (!input.Empty()) {
        const std::uint8_t operation = input.Byte();
        const auto write = static_cast<Write>(operation & 3);
        const bool wholeRest = (operation & 4) != 0;
        std::uint8_t bg = 0, fg = 0, blink = 0;
        if (write != Write::Capture) {
            bg = input.Byte();
            fg = input.Byte();
            blink = input.Byte();
        }
        const std::string_view text = wholeRest ? input.Rest() : input.Text(input.Byte());
        switch (write) {
        case Write::DoorWriteLn: door::DoorWriteLn(bg, fg, blink, text); break;
        case Write::LocalWriteLn: door::LocalWriteLn(bg, fg, blink, text); break;
        case Write::DoorWrite: door::DoorWrite(bg, fg, blink, text); break;
        case Write::Capture: door::CaptureAnsi(text); break;
        }
        Require(platform::WhereX() >= 1 && platform::WhereX() <= platform::ScreenColumns,
                "the cursor column stays within 1-80");
        Require(platform::WhereY() >= 1 && platform::WhereY() <= platform::ScreenRows,
                "the cursor row stays within 1-25");
    }
    return 0;
}
