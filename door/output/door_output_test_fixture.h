// Shared by the door output tests: a fresh in-memory screen and console, and the
// interpreter's state as it was when the program started.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "door/output/ansi_interpreter.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"

namespace door {

struct AnsiState {
    std::uint8_t fg, bg;
    bool bold, blink;
    std::uint8_t savedColumn, savedRow;
};

// Read during static initialisation, before any test has run.
inline const AnsiState ProgramStartAnsiState{AnsiFg, AnsiBg, AnsiBold, AnsiBlink, AnsiSavedColumn, AnsiSavedRow};

class DoorOutputTest : public ::testing::Test {
protected:
    DoorOutputTest() { ResetAnsiState(); }

    // For a table of cases within one test: a blank screen, the console's start
    // state and the interpreter's start state.
    static void ResetScreenAndState() {
        platform::ResetDosState();
        ResetAnsiState();
    }

    static void ResetAnsiState() {
        AnsiFg = ProgramStartAnsiState.fg;
        AnsiBg = ProgramStartAnsiState.bg;
        AnsiBold = ProgramStartAnsiState.bold;
        AnsiBlink = ProgramStartAnsiState.blink;
        AnsiSavedColumn = ProgramStartAnsiState.savedColumn;
        AnsiSavedRow = ProgramStartAnsiState.savedRow;
    }

    // Characters of row y from column x on, n of them.
    static std::string Cells(int x, int y, int n) { return platform::MemoryHost::RowText(y).substr(x - 1, n); }

    platform::MemoryHost host;
};

}  // namespace door
