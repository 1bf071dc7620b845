/*
 * Tests the glyph table, the text of single key presses and the way out. The first and last run
 * against a MemoryHost, whose screen cells and key queue stand in for a terminal, while
 * KeyPressText is called without a host because it only builds a string.
 */
#include "command/terminal_check.h"

#include <gtest/gtest.h>

#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"

namespace command {

using platform::CharAt;
using platform::KeyPress;
using platform::MemoryHost;

namespace {

TEST(TerminalCheck, DrawsEveryByteInItsPlaceOfTheTable) {
    MemoryHost host{setup::ResetSetupState};
    DrawTerminalCheckScreen();
    for (int byte = 0; byte < 256; ++byte)
        ASSERT_EQ(CharAt(GlyphTableLeft + 2 * (byte % 16), GlyphTableTop + byte / 16), byte) << byte;
}

TEST(TerminalCheck, NamesEachKeysBytesAndCodes) {
    struct Row {
        KeyPress press;
        const char* text;
    };
    // Number 1 is used throughout, so the rows differ only in bytes and codes. They include a
    // press without codes, one without bytes and one with two codes that are not a pair.
    const Row rows[] = {
        {{"\x1b[A", {0, 72}}, "#1   1B 5B 41                 ESC [ A            -> 0 72  Up"},
        {{"a", {'a'}}, "#1   61                       a                  -> 97  a"},
        {{"\x7f", {8}}, "#1   7F                       DEL                -> 8  Backspace"},
        {{"\x1b[99~", {}}, "#1   1B 5B 39 39 7E           ESC [ 9 9 ~        -> no key"},
        {{"\x1bx", {0, 45}}, "#1   1B 78                    ESC x              -> 0 45  Alt+X"},
        {{"\x1b=", {0, 131}}, "#1   1B 3D                    ESC =              -> 0 131  Alt+="},
        {{"\xc3\xa9", {130}}, "#1   C3 A9                    C3h A9h            -> 130  \x82"},
        {{"\x03", {3}}, "#1   03                       ^C                 -> 3  Ctrl-C"},
        {{"", {27, 27}}, "#1   -                                           -> 27 27  Esc, Esc"},
    };
    for (const Row& row : rows) EXPECT_EQ(KeyPressText(1, row.press), row.text);
}

TEST(TerminalCheck, EscTwiceInARowLeavesWithZero) {
    MemoryHost host{setup::ResetSetupState};
    // The 'a' separates the first Esc from the third key, so only keys 3 and 4 are two in a row.
    // The list then shows #4, #3 and #2.
    host.PushKeys({27, 'a', 27, 27});
    int exitCode = -1;
    try {
        RunTerminalCheck();
    } catch (const platform::ProgramEnded& end) {
        exitCode = end.exitCode;
    }
    EXPECT_EQ(exitCode, 0);
    // Nothing is left over, so the loop did not stop at the third key.
    EXPECT_EQ(host.PendingKeys(), 0u);
    EXPECT_EQ(MemoryHost::RowText(NewestKeyRow).substr(0, 2), "#4");
    EXPECT_EQ(MemoryHost::RowText(NewestKeyRow + 2).substr(0, 2), "#2");
    // Nothing below row 23, which a terminal of 23 rows shows last.
    EXPECT_EQ(MemoryHost::RowText(24), std::string(80, ' '));
    EXPECT_EQ(MemoryHost::RowText(25), std::string(80, ' '));
}

}  // namespace

}  // namespace command
