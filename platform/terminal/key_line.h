// The line of keys below the DOS screen on a terminal taller than 25 rows: the
// way out in view without touching the 80x25 screen. Pure.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/output_forms.h"

namespace platform {

// The keys (ASCII texts) joined by a middle dot, in the terminal's charset:
// its UTF-8, its code page 437 byte, or "|" where nothing above 127 is sent.
std::string KeyLineText(std::span<const std::string_view> keys, Charset charset);

}  // namespace platform
