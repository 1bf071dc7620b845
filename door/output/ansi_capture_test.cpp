#include "door/output/ansi_capture.h"

#include <random>
#include <string>
#include <vector>

#include "door/output/door_output_test_fixture.h"
#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"

namespace door {

namespace {

const char* const Esc = "\x1b";

// Texts go through the capture one after the other, from the cursor at (x, y);
// afterwards the cells from (cellX, cellY) hold wantCells, the first of them in
// wantAttr, and the cursor is at (wantX, wantY).
struct CaptureCase {
    std::vector<std::string> texts;
    int x, y;
    int cellX, cellY;
    std::string wantCells;
    std::uint8_t wantAttr;
    int wantX, wantY;
};

class AnsiCaptureTest : public DoorOutputTest {};

TEST_F(AnsiCaptureTest, SeparatesSequencesFromPlainCharacters) {
    const std::string e = Esc;
    const CaptureCase cases[] = {
        // An open sequence is dropped at the end of a text; its rest shows as plain text.
        {{e + "[1;3", "7mX"}, 1, 1, 1, 1, "7mX", 0x07, 4, 1},
        {{"A" + e + "[31", "B"}, 1, 1, 1, 1, "AB", 0x07, 3, 1},
        // An unknown final letter does not end the sequence: [?7hH is taken as "H".
        {{e + "[?7hHello"}, 10, 10, 1, 1, "ello", 0x07, 5, 1},
        // ESC starts afresh: only [44m is interpreted, not [1.
        {{e + "[1" + e + "[44mA"}, 1, 1, 1, 1, "A", 0x10, 2, 1},
        // The saved position survives from one text to the next.
        {{e + "[s", "AB", e + "[u"}, 7, 9, 7, 9, "AB", 0x07, 7, 9},
        {{e + "[0;1;33;44mY"}, 1, 1, 1, 1, "Y", 0x1E, 2, 1},
        // 255 characters are kept: a final letter in 255th place still counts, in
        // 256th place the stored part ends without one and has no effect.
        {{"x", e + "[" + std::string(253, '0') + "J"}, 1, 1, 1, 1, " ", 0x07, 1, 1},
        {{"x", e + "[" + std::string(254, '0') + "J"}, 1, 1, 1, 1, "x", 0x07, 2, 1},
    };
    for (const CaptureCase& c : cases) {
        ResetOutputState();
        platform::GotoXY(c.x, c.y);
        std::string shown;
        for (const std::string& text : c.texts) {
            CaptureAnsi(text);
            shown += "<" + text.substr(0, 20) + ">";
        }
        EXPECT_EQ(Cells(c.cellX, c.cellY, static_cast<int>(c.wantCells.size())), c.wantCells) << shown;
        EXPECT_EQ(platform::AttrAt(c.cellX, c.cellY), c.wantAttr) << shown;
        EXPECT_EQ(platform::WhereX(), c.wantX) << shown;
        EXPECT_EQ(platform::WhereY(), c.wantY) << shown;
    }
}

void ExpectCursorInWindow() {
    ASSERT_GE(platform::WhereX(), 1);
    ASSERT_LE(platform::WhereX(), platform::ScreenColumns);
    ASSERT_GE(platform::WhereY(), 1);
    ASSERT_LE(platform::WhereY(), platform::ScreenRows);
}

TEST_F(AnsiCaptureTest, AnyByteStreamKeepsTheCursorAndStateInRange) {
    // Bytes weighted towards what sequences are made of, so that long and odd
    // sequences of every command occur.
    const std::string sequenceBytes = std::string(Esc) + "[;0123456789 ABCDfHJKmus?";
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> pick(0, sequenceBytes.size() - 1);
    std::uniform_int_distribution<int> length(0, 1000);
    for (int round = 0; round < 2000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text) c = anyByte(random) < 96 ? sequenceBytes[pick(random)] : static_cast<char>(anyByte(random));
        CaptureAnsi(text);
        ExpectCursorInWindow();
        ASSERT_LT(Output.AnsiFg, 32);
        ASSERT_LT(Output.AnsiBg, 8);
    }
}

TEST_F(AnsiCaptureTest, TenThousandCharacterSequenceHasNoEffect) {
    CaptureAnsi("x" + std::string(Esc) + "[" + std::string(9998, '2') + "J" + "Z");
    EXPECT_EQ(Cells(1, 1, 3), "xZ ");
    EXPECT_EQ(platform::WhereX(), 3);
    CaptureAnsi(std::string(Esc) + "[" + std::string(10000, ';') + "44m" + "Y");
    EXPECT_EQ(platform::AttrAt(3, 1), 0x07);
    ExpectCursorInWindow();
}

}  // namespace

}  // namespace door
