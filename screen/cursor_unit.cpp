/*
 * Passes cursor shapes on to the BIOS layer and prints a credits banner when the first program
 * argument matches exactly, case included.
 */
#include "screen/cursor_unit.h"

#include <array>
#include <chrono>
#include <string_view>

#include "platform/dos/console.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/text_buffer.h"

namespace screen {

namespace {

constexpr std::string_view CreditsArgument = "Kdq?";

// The first literal is split because a hex escape takes every hex digit that follows, and the D
// would otherwise join \xf9.
constexpr std::array<std::string_view, 3> CreditLines = {
    "K\xf9W\xf9" "D Roll setup-utility v1.0",
    "Screen toolkit and door layer by the Quartz Harbour crew",
    "Thanks to every sysop who reported a bug",
};

}  // namespace

void SetCursorShape(std::uint8_t start, std::uint8_t end) { platform::SetBiosCursorShape(start, end); }

void ApplyStoredCursor() { SetCursorShape(Screen.StoredCursorStart, Screen.StoredCursorEnd); }

void InitCursorUnit() {
    if (platform::ParamStr(1) != CreditsArgument) return;
    for (std::string_view line : CreditLines) {
        platform::WriteText(line);
        platform::WriteText("\r\n");
    }
    platform::Delay(std::chrono::milliseconds(1000));
}

}  // namespace screen
