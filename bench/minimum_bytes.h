// The fewest bytes a terminal needs to go from one screen to another: for each
// maximal run of changed cells in a row one cursor move and one SGR for the
// run's first cell, plus the cells' UTF-8; then a cursor move when the cursor
// does not already stand where it must, and the cursor's look when it changed.
#pragma once

#include <cstddef>
#include <string>

#include "tests/e2e/pty_harness.h"

namespace bench {

// The shortest SGR that gives a cell its look: its attributes and both colours
// explicitly (ANSI codes for the 16 base colours, 38;5 and 48;5 beyond).
std::string ShortestSgr(const e2e::PictureCell& cell);

std::size_t MinimumBytes(const e2e::ScreenPicture& before, const e2e::ScreenPicture& after);

}  // namespace bench
