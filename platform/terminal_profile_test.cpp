/*
 * Checks the way from a terminfo entry to a profile, first on the system's real entries and then
 * on values made by hand. The family test needs every terminal in ProfileCases to be installed in
 * the system's terminfo. It follows the required order of load, read and unload before it builds
 * the profile.
 */
#include "platform/terminal_profile.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

// What one terminal must yield; an empty shapeOn and shapeOff mean the terminal cannot show the
// stored shape.
struct ProfileCase {
    const char* term;
    ColourLevel colours;
    const char* shapeOn;
    const char* shapeOff;
    const char* f1;  // kf1 as terminfo gives it
};

// Read from the system's terminfo, as the program does at start.
const ProfileCase ProfileCases[] = {
    // Ss/Se present; xterm's Se is the steady block again, so off is style 0.
    {"xterm-256color", ColourLevel::TwoFiftySix, "\x1b[2 q", "\x1b[0 q", "\x1bOP"},
    {"xterm", ColourLevel::Eight, "\x1b[2 q", "\x1b[0 q", "\x1bOP"},
    {"tmux-256color", ColourLevel::TwoFiftySix, "\x1b[2 q", "\x1b[0 q", "\x1bOP"},
    // No Ss, but a family that takes DECSCUSR.
    {"screen", ColourLevel::Eight, "\x1b[2 q", "\x1b[0 q", "\x1bOP"},
    {"rxvt-unicode", ColourLevel::Sixteen, "\x1b[2 q", "\x1b[0 q", "\x1b[11~"},
    // The Linux console: its "very visible" cursor, back with cnorm.
    {"linux", ColourLevel::Eight, "\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c", "\x1b[[A"},
    // Nothing to show a shape with.
    {"vt100", ColourLevel::Eight, "", "", "\x1bOP"},
};

TEST(TerminalProfile, FollowsTheTerminfoEntryOfEachTerminalFamily) {
    for (const ProfileCase& test : ProfileCases) {
        SCOPED_TRACE(test.term);
        std::string error;
        // The reads below query the loaded entry, so a failed load has to stop the test here.
        ASSERT_TRUE(LoadTerminfo(test.term, STDERR_FILENO, error)) << error;
        TerminalCapabilities capabilities = ReadTerminalCapabilities();
        std::vector<KeySequence> keys = TerminfoKeySequences();
        // Unloading before the checks also shows that the capabilities and keys do not depend on
        // the loaded entry.
        UnloadTerminfo();

        EXPECT_FALSE(capabilities.cursorAddress.empty());
        // With an empty colourTerm, the level comes from the entry's colour count and the
        // terminal's name alone.
        TerminalProfile profile = BuildTerminalProfile(capabilities, test.term, "", true);
        EXPECT_EQ(profile.colours, test.colours);
        EXPECT_EQ(profile.storedShapeOn, test.shapeOn);
        EXPECT_EQ(profile.storedShapeOff, test.shapeOff);
        EXPECT_FALSE(profile.cursorNormal.empty());
        EXPECT_FALSE(profile.cursorInvisible.empty());
        // F1 is found by its codes, a 0 and scan code 59, because keys missing from an entry shift
        // the positions in the list.
        auto f1 = std::find_if(keys.begin(), keys.end(), [](const KeySequence& key) {
            return key.codes == std::vector<std::uint8_t>{0, 59};
        });
        // Stops here when F1 is missing, since the next check dereferences the iterator.
        ASSERT_NE(f1, keys.end());
        EXPECT_EQ(f1->bytes, test.f1);
        // vt100's delays ($<5>) are gone.
        EXPECT_EQ(capabilities.cursorAddress.find("$<"), std::string::npos);
    }
}

// The exact text also tells an unknown name from a missing database, which has a message of its
// own.
TEST(TerminalProfile, UnknownTerminalIsRefused) {
    std::string error;
    EXPECT_FALSE(LoadTerminfo("no-such-terminal", STDERR_FILENO, error));
    EXPECT_EQ(error, "terminal type 'no-such-terminal' is not known to terminfo");
}

// The count stays at 8 throughout, so each raised level comes from colourTerm or from "256color"
// in the name. No entry is loaded.
TEST(TerminalProfile, ColourTermAndTheTermNameRaiseTheColourLevel) {
    TerminalCapabilities eight;
    eight.colours = 8;
    EXPECT_EQ(BuildTerminalProfile(eight, "xterm", "truecolor", true).colours, ColourLevel::TwoFiftySix);
    EXPECT_EQ(BuildTerminalProfile(eight, "xterm", "24bit", true).colours, ColourLevel::TwoFiftySix);
    EXPECT_EQ(BuildTerminalProfile(eight, "putty-256color", "", true).colours, ColourLevel::TwoFiftySix);
    EXPECT_EQ(BuildTerminalProfile(eight, "xterm", "", true).colours, ColourLevel::Eight);
    EXPECT_FALSE(BuildTerminalProfile(eight, "xterm", "", false).utf8);
}

// Covers a mark at the end, one in the middle with the * and / flags, and a '$' that opens no mark
// and must stay.
TEST(TerminalProfile, PaddingIsRemoved) {
    EXPECT_EQ(WithoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
    EXPECT_EQ(WithoutPadding("a$<5*/>b"), "ab");
    EXPECT_EQ(WithoutPadding("cost $5"), "cost $5");
}

}  // namespace
}  // namespace platform
