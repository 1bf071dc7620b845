// Boxes on terminals that draw them from their line-drawing set (an ASCII
// locale on vt100, GNU screen, the Linux console): the set is designated as G1
// (terminfo's enacs) before the first shift to it, again after a continue,
// and again for the last screen printed after the alternate screen is left.
#include <signal.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;

constexpr std::string_view ShiftOut = "\x0e";

struct LineDrawingTerminal {
    const char* term;
    std::string_view enacs;
    std::string_view leaveAlternateScreen;  // empty: no alternate screen
};

// From `from` on, `enacs` comes before the first shift to the line-drawing set.
::testing::AssertionResult DesignatedBeforeShiftOut(const std::string& output, std::size_t from,
                                                    std::string_view enacs) {
    const std::size_t shift = output.find(ShiftOut, from);
    if (shift == std::string::npos) return ::testing::AssertionFailure() << "no shift out after byte " << from;
    const std::size_t designation = output.find(enacs, from);
    if (designation < shift) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the shift out at byte " << shift << " comes before any enacs (from "
                                         << from << ")";
}

TEST(LineDrawing, TheSetIsDesignatedBeforeEachUseAfterAStartAContinueAndTheEnd) {
    for (const LineDrawingTerminal& terminal : {LineDrawingTerminal{"vt100", "\x1b(B\x1b)0", ""},
                                                LineDrawingTerminal{"screen", "\x1b(B\x1b)0", "\x1b[?1049l"},
                                                LineDrawingTerminal{"linux", "\x1b)0", ""}}) {
        SCOPED_TRACE(terminal.term);
        ProgramDirectory home;
        PtyOptions options = home.Options();
        options.term = terminal.term;
        options.environment = {"LC_ALL=C"};
        options.asciiG1 = true;
        PtySession pty(options);
        ASSERT_TRUE(SetupScreenShown(pty));
        pty.Pump(100ms);
        // The field panel's top left corner and edge are lines, not "l" and "q".
        EXPECT_EQ(pty.CellAt(5, 3).glyph, U'\u250c') << pty.ScreenText();
        EXPECT_EQ(pty.CellAt(6, 3).glyph, U'\u2500');
        EXPECT_TRUE(DesignatedBeforeShiftOut(pty.Output(), 0, terminal.enacs));

        // A continue takes the terminal back and draws the whole screen again.
        std::size_t mark = pty.Output().size();
        pty.Signal(SIGCONT);
        ASSERT_TRUE(pty.WaitUntil([&] { return pty.Output().find(ShiftOut, mark) != std::string::npos; }));
        EXPECT_TRUE(DesignatedBeforeShiftOut(pty.Output(), mark, terminal.enacs));

        // Ended by a signal, the setup screen with its boxes is printed last.
        mark = pty.Output().size();
        pty.Signal(SIGTERM);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 143));
        if (!terminal.leaveAlternateScreen.empty()) {
            mark = pty.Output().rfind(terminal.leaveAlternateScreen);
            ASSERT_NE(mark, std::string::npos);
        }
        EXPECT_TRUE(DesignatedBeforeShiftOut(pty.Output(), mark, terminal.enacs));
        EXPECT_TRUE(pty.ShowsText("\u250c\u2500\u2500")) << pty.ScreenText();
    }
}

}  // namespace
