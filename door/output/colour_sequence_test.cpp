/*
 * Checks that a background, foreground and blink triple becomes the right ANSI text, and that
 * sending it leaves the matching DOS attribute in the console. One test takes picked triples, each
 * from a fresh state. The other sends 3 x 16 x 16 = 768 triples in a row without a reset.
 */
#include "door/output/colour_sequence.h"

#include <string>

#include "door/output/door_output_test_fixture.h"
#include "platform/dos/console.h"

namespace door {

namespace {

struct ColourCase {
    std::uint8_t bg, fg, blink;
    std::string sequence;  // without the leading ESC
    std::uint8_t attr;
};

class SendColourTest : public DoorOutputTest {};

TEST_F(SendColourTest, BuildsAndAppliesTheSequence) {
    const ColourCase cases[] = {
        {0, 15, 0, "[0;1;37;40m", 0x0F},
        {1, 14, 0, "[0;1;33;44m", 0x1E},
        {4, 2, 1, "[0;5;32;41m", 0xC2},
        {0, 15, 1, "[1;5;37;40m", 0x8F},
        {9, 7, 0, "[0;0;37;44m", 0x17},
        {1, 7, 0, "[0;0;37;44m", 0x17},
        {0, 0, 0, "[0;0;30;40m", 0x00},
        {6, 3, 2, "[0;0;36;43m", 0x63},  // only 1 blinks
        {0, 23, 0, "[0;0;37;40m", 0x07},  // foregrounds wrap at 16
    };
    for (const ColourCase& c : cases) {
        ResetOutputState();
        EXPECT_EQ(ColourSequence(c.bg, c.fg, c.blink), "\x1b" + c.sequence) << +c.bg << "," << +c.fg << "," << +c.blink;
        SendColour(c.bg, c.fg, c.blink);
        EXPECT_EQ(platform::Dos.ConsoleAttr, c.attr) << c.sequence;
    }
}

// One triple after another: nothing of an earlier sequence (bold, blink) is left over.
TEST_F(SendColourTest, EveryTripleLeavesItsOwnColours) {
    for (int blink = 0; blink <= 2; ++blink)
        for (int bg = 0; bg <= 15; ++bg)
            for (int fg = 0; fg <= 15; ++fg) {
                auto b = static_cast<std::uint8_t>(bg), f = static_cast<std::uint8_t>(fg), k = static_cast<std::uint8_t>(blink);
                ASSERT_EQ(ColourSequence(b, f, k).size(), 12u);
                SendColour(b, f, k);
                // Blink is bit 7, the background modulo 8 fills bits 4 to 6 and the foreground
                // bits 0 to 3: background 9, foreground 7 and blink 1 give 0x80 | 0x10 | 0x07 =
                // 0x97.
                ASSERT_EQ(platform::Dos.ConsoleAttr, (blink == 1 ? 0x80 : 0) | (bg % 8) << 4 | fg) << bg << "," << fg << "," << blink;
            }
}

}  // namespace

}  // namespace door
