// --preview: the setup screen's two sample lines as text for standard output,
// drawn by the screen's own DrawSample in the record's colours.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/renderer.h"

namespace command {

// On a terminal (`terminal` given): in the colours and characters the screens
// use there. Else in the door's own colour sequences (ESC[0;1;33;40m, bright
// as bold) and `charset`'s characters: each line starts with its colour, code
// page 437 lines end in CR LF as a board's screen files do, others in LF, and
// the last ends in a colour reset. Pre: LastUserConfig is loaded.
std::string PreviewText(const std::optional<platform::TerminalProfile>& terminal, platform::Charset charset);

}  // namespace command
