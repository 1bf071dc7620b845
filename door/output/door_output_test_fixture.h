// Shared by the door output tests: the in-memory host, with the layer's state
// and the platform's as a run starts them.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "door/output/ansi_interpreter.h"
#include "door/output/output_state.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"

namespace door {

class DoorOutputTest : public ::testing::Test {
protected:
    // Characters of row y from column x on, n of them.
    static std::string Cells(int x, int y, int n) { return platform::MemoryHost::RowText(y).substr(x - 1, n); }

    platform::MemoryHost host{ResetOutputState};
};

}  // namespace door
