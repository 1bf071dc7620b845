#include "platform/host/terminal_capabilities.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct ProfileCase {
    const char* term;
    ColourLevel colours;
    Charset charset;  // under a UTF-8 locale
    const char* shapeOn;
    const char* shapeOff;
    const char* f1;  // kf1 as terminfo gives it
};

// Read from the system's terminfo, as the program does at start.
const ProfileCase ProfileCases[] = {
    // Ss/Se present; xterm's Se is a steady block, so off is style 0.
    {"xterm-256color", ColourLevel::TwoFiftySix, Charset::Utf8, "\x1b[4 q", "\x1b[0 q", "\x1bOP"},
    {"xterm", ColourLevel::TwoFiftySix, Charset::Utf8, "\x1b[4 q", "\x1b[0 q", "\x1bOP"},
    {"xterm-direct", ColourLevel::Direct, Charset::Utf8, "\x1b[4 q", "\x1b[0 q", "\x1bOP"},
    {"tmux-256color", ColourLevel::TwoFiftySix, Charset::Utf8, "\x1b[4 q", "\x1b[0 q", "\x1bOP"},
    // No Ss, but a family that takes DECSCUSR.
    {"screen", ColourLevel::TwoFiftySix, Charset::Utf8, "\x1b[4 q", "\x1b[0 q", "\x1bOP"},
    {"putty", ColourLevel::TwoFiftySix, Charset::Utf8, "\x1b[4 q", "\x1b[0 q", "\x1b[11~"},
    {"rxvt-unicode", ColourLevel::Sixteen, Charset::Utf8, "\x1b[4 q", "\x1b[0 q", "\x1b[11~"},
    // The Linux console: its underline cursor, back to its own size alone.
    {"linux", ColourLevel::Eight, Charset::Utf8, "\x1b[?2c", "\x1b[?0c", "\x1b[[A"},
    // Nothing to show a shape with.
    {"vt100", ColourLevel::Eight, Charset::Utf8, "", "", "\x1bOP"},
    // PC ANSI: code page 437, 8 colours, the entry's "very visible" cursor.
    {"ansi80x25", ColourLevel::Eight, Charset::Cp437, "\x1b[=1C", "\x1b[=0C", "\x1b[M"},
};

TEST(TerminalProfile, FollowsTheTerminfoEntryOfEachTerminalFamily) {
    for (const ProfileCase& test : ProfileCases) {
        SCOPED_TRACE(test.term);
        std::string error;
        ASSERT_TRUE(LoadTerminfo(test.term, STDERR_FILENO, error)) << error;
        TerminalCapabilities capabilities = ReadTerminalCapabilities();
        std::vector<KeySequence> keys = TerminfoKeySequences();
        UnloadTerminfo();

        EXPECT_FALSE(capabilities.cursorAddress.empty());
        TerminalFacts facts{test.term, "", true, capabilities.colours, capabilities.directColour,
                            capabilities.lineDrawingChars, "UTF-8"};
        TerminalOutput output = ChooseTerminalOutput(facts, std::nullopt, std::nullopt);
        EXPECT_EQ(output.colours, test.colours);
        EXPECT_EQ(output.charset, test.charset);
        TerminalProfile profile = BuildTerminalProfile(capabilities, test.term, output);
        EXPECT_EQ(profile.colours, test.colours);
        EXPECT_EQ(profile.storedShapeOn, test.shapeOn);
        EXPECT_EQ(profile.storedShapeOff, test.shapeOff);
        // The PC ANSI entries wrap as soon as column 80 is written; the others late.
        EXPECT_EQ(profile.lastCellScrolls, test.charset == Charset::Cp437);
        EXPECT_FALSE(profile.cursorNormal.empty());
        EXPECT_FALSE(profile.cursorInvisible.empty());
        // A repaint with the cursor hidden shows it nowhere after hiding it
        // (the Linux console's cnorm, as the shape's reset, would).
        Frame hidden;
        hidden.cursor = CursorLook::Hidden;
        TerminalState state;
        const std::string repaint = RenderFrame(hidden, profile, state);
        const std::size_t hiddenAt = repaint.rfind(profile.cursorInvisible);
        ASSERT_NE(hiddenAt, std::string::npos);
        EXPECT_EQ(repaint.find("\x1b[?25h", hiddenAt), std::string::npos);
        auto f1 = std::find_if(keys.begin(), keys.end(), [](const KeySequence& key) {
            return key.codes == std::vector<std::uint8_t>{0, 59};
        });
        ASSERT_NE(f1, keys.end());
        EXPECT_EQ(f1->bytes, test.f1);
        // vt100's delays ($<5>) are gone.
        EXPECT_EQ(capabilities.cursorAddress.find("$<"), std::string::npos);
    }
}

// The built-in stand-in for an unknown PC ANSI type: enough to draw the screen
// and nothing a PC ANSI terminal lacks.
TEST(TerminalProfile, AnsiBbsProfileHasOnlyWhatPcAnsiTerminalsTake) {
    TerminalCapabilities capabilities = AnsiBbsCapabilities();
    EXPECT_FALSE(capabilities.cursorAddress.empty());
    EXPECT_FALSE(capabilities.clearScreen.empty());
    EXPECT_TRUE(capabilities.enterFullScreen.empty());
    EXPECT_TRUE(capabilities.enterKeypad.empty());
    TerminalOutput output =
        ChooseTerminalOutput(TerminalFacts{"ansi-bbs", "", false, capabilities.colours, false, "", "UTF-8"},
                             std::nullopt, std::nullopt);
    EXPECT_EQ(output.charset, Charset::Cp437);
    EXPECT_EQ(output.colours, ColourLevel::Eight);
    TerminalProfile profile = BuildTerminalProfile(capabilities, "ansi-bbs", output);
    EXPECT_EQ(profile.storedShapeOn, "");
    EXPECT_EQ(profile.enterLineDrawing, "");
    EXPECT_TRUE(profile.lastCellScrolls);
}

TEST(TerminalProfile, UnknownTerminalIsRefused) {
    std::string error;
    EXPECT_FALSE(LoadTerminfo("no-such-terminal", STDERR_FILENO, error));
    EXPECT_EQ(error, "terminal type 'no-such-terminal' is not known to terminfo");
}

TEST(TerminalProfile, PaddingIsRemoved) {
    EXPECT_EQ(WithoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
    EXPECT_EQ(WithoutPadding("a$<5*/>b"), "ab");
    EXPECT_EQ(WithoutPadding("cost $5"), "cost $5");
}

}  // namespace
}  // namespace platform
