// lastuser-setup --check-terminal on a pseudo-terminal: every glyph in its
// place of the table, in UTF-8 and on a code page 437 terminal, the colours,
// and each key with the bytes the terminal sent and its DOS codes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/terminal_check.h"
#include "platform/dos/cp437.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/vga_colours.h"

namespace {

using namespace std::chrono_literals;
using e2e::ProgramDirectory;
using e2e::PtyOptions;
using e2e::PtySession;

PtyOptions CheckOptions(const ProgramDirectory& dir, const std::string& term) {
    PtyOptions options = dir.Options({"--check-terminal"});
    options.term = term;
    options.unset.push_back("LASTUSER_CHARSET");
    options.unset.push_back("LASTUSER_COLOURS");
    options.codePage437 = term == "ansi-bbs";
    return options;
}

::testing::AssertionResult CheckScreenShown(PtySession& pty) {
    return pty.WaitForText(1, "terminal check");
}

TEST(TerminalCheckScreen, ShowsEveryGlyphInPlaceAndTheColours) {
    for (const char* term : {"xterm-256color", "ansi-bbs"}) {
        SCOPED_TRACE(term);
        ProgramDirectory dir;
        PtySession pty(CheckOptions(dir, term));
        ASSERT_TRUE(CheckScreenShown(pty));
        pty.Pump(100ms);
        EXPECT_NE(pty.RowText(2).find(std::string("TERM=") + term), std::string::npos) << pty.RowText(2);
        for (int byte = 0; byte < 256; ++byte) {
            // A code page 437 terminal takes 0-31 and 127 as controls: they come as stand-ins.
            auto shown = static_cast<std::uint8_t>(byte);
            if (std::string(term) == "ansi-bbs") shown = platform::Cp437SafeByte(shown, false);
            char32_t glyph = shown == 0 ? U' ' : platform::Cp437Glyph[shown];
            const int column = command::GlyphTableLeft + 2 * (byte % 16), row = command::GlyphTableTop + byte / 16;
            ASSERT_EQ(pty.CellAt(column, row).glyph, glyph)
                << "byte " << byte << "\n" << pty.ScreenText();
        }
        platform::ColourLevel level =
            std::string(term) == "ansi-bbs" ? platform::ColourLevel::Eight : platform::ColourLevel::TwoFiftySix;
        // Text colour 14 on background 1, and the blinking sample.
        EXPECT_EQ(e2e::AttributeFault(pty.CellAt(46 + 2 * 14, 5 + 1), 0x1E, level), "");
        EXPECT_EQ(e2e::AttributeFault(pty.CellAt(51, 15), 0x8F, level), "");
        EXPECT_FALSE(pty.CursorVisible());
    }
}

// The check ends at row 23: at 24 and 23 rows its title row, with the way
// out, stays in view as keys come in.
TEST(TerminalCheckScreen, TwentyFourAndTwentyThreeRowsKeepTheWayOutInView) {
    for (int rows : {24, 23}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        ProgramDirectory dir;
        PtyOptions options = CheckOptions(dir, "xterm-256color");
        options.rows = rows;
        PtySession pty(options);
        ASSERT_TRUE(CheckScreenShown(pty));
        for (const char* key : {"\x1b[A", "a", "\x1b[B", "b"}) pty.Send(key);
        ASSERT_TRUE(pty.WaitForText(command::NewestKeyRow, "-> 98  b"));
        EXPECT_TRUE(pty.WaitForText(1, "Esc twice leaves")) << pty.ScreenText();
        EXPECT_TRUE(pty.WaitForText(command::NewestKeyRow + 2, "-> 97  a"));
        pty.Send("\x1b");
        ASSERT_TRUE(pty.WaitForText(command::NewestKeyRow, "-> 27  Esc"));
        EXPECT_TRUE(pty.WaitForText(1, "Esc twice leaves")) << pty.ScreenText();
        auto status = e2e::LeaveWithEsc(pty);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
    }
}

struct CheckedKey {
    const char* bytes;
    const char* shown;  // what the newest key row holds after the key number
};

TEST(TerminalCheckScreen, ShowsTheBytesOfEachKeyAndItsCodesAndEscTwiceLeaves) {
    struct Terminal {
        const char* term;
        std::vector<CheckedKey> keys;
    };
    const Terminal terminals[] = {
        {"xterm-256color",
         {{"\x1b[A", "1B 5B 41                 ESC [ A            -> 0 72  Up"},
          {"\x1bOP", "1B 4F 50                 ESC O P            -> 0 59  F1"},
          {"\x1b[99~", "1B 5B 39 39 7E           ESC [ 9 9 ~        -> no key"},
          {"\x7f", "7F                       DEL                -> 8  Backspace"},
          {"\xc3\xa9", "C3 A9                    C3h A9h            -> 130  é"}}},
        {"ansi-bbs",
         {{"\x1b[K", "1B 5B 4B                 ESC [ K            -> 0 79  End"},
          {"\x7f", "7F                       DEL                -> 0 83  Delete"},
          {"\x82", "82                       82h                -> 130  é"}}},
    };
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.term);
        ProgramDirectory dir;
        PtySession pty(CheckOptions(dir, terminal.term));
        ASSERT_TRUE(CheckScreenShown(pty));
        int number = 0;
        for (const CheckedKey& key : terminal.keys) {
            SCOPED_TRACE(key.shown);
            pty.Send(key.bytes);
            std::string want = "#" + std::to_string(++number);
            want += std::string(5 - want.size(), ' ') + key.shown;
            ASSERT_TRUE(pty.WaitForRow(command::NewestKeyRow, want));
        }
        // One Esc is a key like any other; the second in a row leaves.
        pty.Send("\x1b");
        ASSERT_TRUE(pty.WaitForText(command::NewestKeyRow, "-> 27  Esc"));
        auto status = e2e::LeaveWithEsc(pty);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
        EXPECT_EQ(dir.Files(), std::vector<std::string>{}) << "a file was written";
        EXPECT_EQ(dir.WorkingFiles(), std::vector<std::string>{});
    }
}

}  // namespace
