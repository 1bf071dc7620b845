/*
 * Drives the field loop, the prompt column editor and the closing screen with scripted keys on an
 * in-memory host, then checks the record in Program.LastUserConfig, the text and attribute cells
 * and the cursor. Keys are queued first, the screen is drawn, and the loop then runs on it until a
 * leaving key. Where the queue holds no leaving key the loop throws KeysExhausted, which lets a
 * test look at the screen in the middle of an edit. A host resets the setup state, so the toolkit
 * and the defaults have to be set up after it is made.
 */
#include "setup/field_editors.h"

#include <gtest/gtest.h>

#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/config_record.h"
#include "setup/setup_screen.h"

namespace setup {

using platform::AttrAt;
using platform::MemoryHost;

namespace {

constexpr std::uint8_t Enter = 13, Esc = 27, Space = 32, Backspace = 8;

class FieldLoop : public ::testing::Test {
protected:
    // As a member it is made before SetUp runs, so its reset cannot wipe the toolkit and the
    // defaults that SetUp puts in place.
    MemoryHost host{setup::ResetSetupState};
    void SetUp() override {
        screen::InitScreenToolkit();
        SetConfigDefaults();
        screen::Screen.FieldNavKeys = 1;
    }
    // The keys given here go behind those already pushed, so a test can queue its own first and
    // call Run({}). The last of them has to leave the loop, or KeysExhausted escapes and fails the
    // test; keys left over mean that the loop ended too early.
    void Run(std::initializer_list<std::uint8_t> keys) {
        host.PushKeys(keys);
        DrawSetupScreen();
        RunFieldLoop();
        EXPECT_EQ(host.PendingKeys(), 0u);
    }
    // From the header length, n presses reach the field with index n counted from 0: 2 is
    // ColorName, 11 the first toggle, 14 the prompt column, and 15 is the header length again.
    void EnterTimes(int n) {
        for (int i = 0; i < n; ++i) host.PushKeys({Enter});
    }
};

TEST_F(FieldLoop, ColourWrapsAtBothEndsAndThePreviewFollows) {
    // Each key's value, the keys before it given again from 15: Up wraps 15
    // to 1, Down 1 to 15.
    struct Step { std::initializer_list<std::uint8_t> keys; std::uint8_t colour; };
    for (const Step& step : {Step{{0, 72}, 1}, Step{{0, 72, 0, 80}, 15}, Step{{0, 72, 0, 80, 0, 80}, 14},
                             Step{{0, 72, 0, 80, 0, 80, 'h'}, 15}}) {
        SetConfigDefaults();
        Program.LastUserConfig.ColorName = 15;
        host.PushKeys({Enter, Enter});
        host.PushKeys(step.keys);
        DrawSetupScreen();
        // No leaving key is queued, so the loop ends while the editor is still on the field. The
        // value and the preview must therefore be up to date by the time the next key is asked
        // for, not only once the field is left.
        EXPECT_THROW(RunFieldLoop(), platform::KeysExhausted);
        EXPECT_EQ(Program.LastUserConfig.ColorName, step.colour) << step.keys.size() << " keys";
        EXPECT_EQ(AttrAt(8, 21), step.colour) << step.keys.size() << " keys";
    }
    SetConfigDefaults();
    Program.LastUserConfig.ColorName = 15;
    host.PushKeys({Enter, Enter, 0, 72});  // to "Color name caller", then Up
    host.PushKeys({0, 80, 0, 80});         // Down twice: 1 -> 15 -> 14
    host.PushKeys({'h'});                  // Up by letter: 15
    host.PushKeys({Esc});
    Run({});
    EXPECT_EQ(Program.LastUserConfig.ColorName, 15);
    EXPECT_EQ(AttrAt(8, 21), 0x0F);
    EXPECT_EQ(screen::Screen.LastKey, Esc);
}

TEST_F(FieldLoop, PreviewTakesTheColourAtTheNextKey) {
    host.PushKeys({Enter, Enter, 'H'});
    DrawSetupScreen();
    EXPECT_THROW(RunFieldLoop(), platform::KeysExhausted);
    EXPECT_EQ(Program.LastUserConfig.ColorName, 2);
    EXPECT_EQ(AttrAt(8, 21), 0x02);
    // Offset 31 of the row text is column 32, where the value cell begins. The cursor has to be
    // back there after the preview was drawn elsewhere.
    EXPECT_EQ(MemoryHost::RowText(6).substr(31, 3), "2  ");
    EXPECT_EQ(platform::WhereX(), 32);
    EXPECT_EQ(platform::WhereY(), 6);
}

TEST_F(FieldLoop, LeavingKeysOfAColourField) {
    struct Row { std::uint8_t key; std::uint8_t lastKey; };
    for (Row row : {Row{Esc, Esc}, Row{';', 3}, Row{0, 3}}) {
        SetConfigDefaults();
        // Key 0 in a row stands for the two bytes of F1, 0 and then 59. The code 59 is also that
        // of ';', so both leave with LastKey 3, while Esc leaves with its own 27.
        if (row.key == 0) host.PushKeys({0, 59});
        else host.PushKeys({row.key});
        DrawSetupScreen();
        RunFieldLoop();
        EXPECT_EQ(screen::Screen.LastKey, row.lastKey);
    }
}

// Tab goes on as Enter does, Shift-Tab (0 15) back, both wrapping; every
// editor ends on them, and the prompt column is cut to 80 as by Enter.
TEST_F(FieldLoop, TabAndShiftTabMoveBothWaysAndWrap) {
    constexpr std::uint8_t Tab = 9;
    // Above the limit, so the 80 checked at the end can only come from leaving the editor: the
    // second Shift-Tab does that, with no digit typed.
    SetPromptColumn(123);
    host.PushKeys({0, 15});           // from the header length back to the prompt column
    host.PushKeys({0, 15, 0, 15});    // back over it and "Use Handles" to "More Prompting"
    host.PushKeys({Space});           // More Prompting on
    host.PushKeys({Tab, Tab, Tab});   // on past Use Handles and the prompt column to the header length
    host.PushKeys({Tab, 'H', 0, 15}); // Up on the first colour, then back
    host.PushKeys({0, 15, 'H', Esc}); // back past the header length to the prompt column: not a colour
    Run({});
    EXPECT_EQ(Program.LastUserConfig.MorePrompting, 1);
    EXPECT_EQ(Program.LastUserConfig.ColorNumber, 2);
    // Were the last H taken as Up on a colour, the header length would be 2 here or ColorNumber 3.
    EXPECT_EQ(Program.LastUserConfig.HeaderAnsiLength, 1);
    EXPECT_EQ(PromptColumn(), 80);
}

TEST_F(FieldLoop, OnlyEnterMovesForwardAndAfterTheLastFieldComesTheFirst) {
    EnterTimes(15);
    // The header length goes from 1 round to 15 and then to 14. ColorNumber, still 1, shows that
    // neither letter moved the cursor to the next field.
    host.PushKeys({'P', 'p', Esc});  // Down twice on the header length again
    Run({});
    EXPECT_EQ(Program.LastUserConfig.HeaderAnsiLength, 14);
    EXPECT_EQ(Program.LastUserConfig.ColorNumber, 1);
}

TEST_F(FieldLoop, OutOfRangeColourIsNormalisedAtTheFirstKey) {
    Program.LastUserConfig.HeaderAnsiLength = 0;
    Program.LastUserConfig.ColorNumber = 200;
    // Enter alone is enough to bring a value into range: 0 lies below 1 and becomes 15, 200 lies
    // above 15 and becomes 1.
    Run({Enter, Enter, Esc});
    EXPECT_EQ(Program.LastUserConfig.HeaderAnsiLength, 15);
    EXPECT_EQ(Program.LastUserConfig.ColorNumber, 1);
    // The next colour field redraws every value, the normalised one included.
    EXPECT_EQ(MemoryHost::RowText(4).substr(31, 3), "15 ");
}

TEST_F(FieldLoop, EnterOnAZeroColourStoresFifteenWithoutRedrawing) {
    Program.LastUserConfig.ColorBottom = 0;
    EnterTimes(10);
    host.PushKeys({Enter});  // leaves "Color bottom text" for the first toggle
    host.PushKeys({Esc});
    Run({});
    EXPECT_EQ(Program.LastUserConfig.ColorBottom, 15);
    // Row 14 belongs to the eleventh colour. Going on to a toggle does not redraw the values as
    // going on to a colour does, so the cell still shows the 0 it was drawn with although the
    // record holds 15.
    EXPECT_EQ(MemoryHost::RowText(14).substr(31, 3), "0  ");
}

TEST_F(FieldLoop, SpaceTogglesAndF1DoesNothingInAToggle) {
    EnterTimes(11);
    host.PushKeys({Space});
    DrawSetupScreen();
    EXPECT_THROW(RunFieldLoop(), platform::KeysExhausted);
    EXPECT_EQ(MemoryHost::RowText(4).substr(62, 4), "YEAH");

    // The first half left LocalLogons at 1, so the record is set back before the second half
    // counts its presses.
    SetConfigDefaults();
    EnterTimes(11);
    // Two presses of Space bring LocalLogons back to 0. F1 and ';' would end the loop on a colour
    // field; here the loop must go on, or the keys after them stay unread and MorePrompting is
    // never switched to 1.
    host.PushKeys({Space, Space, 0, 59, ';', Enter, Space, Esc});
    Run({});
    EXPECT_EQ(Program.LastUserConfig.LocalLogons, 0);
    EXPECT_EQ(Program.LastUserConfig.MorePrompting, 1);
    EXPECT_EQ(MemoryHost::RowText(4).substr(62, 4), "NOPE");
}

TEST_F(FieldLoop, ToggleOfAnotherValueBecomesZeroAtTheFirstSpace) {
    // Space gives 1 only from 0, so a 7 in the file counts as on and is switched off first.
    Program.LastUserConfig.UseHandles = 7;
    EnterTimes(13);
    host.PushKeys({Space, Esc});
    Run({});
    EXPECT_EQ(Program.LastUserConfig.UseHandles, 0);
}

// One run of the prompt column editor: the value before it, the keys typed, and the value and
// cells expected after it.
struct PromptCase {
    const char* name;
    std::int16_t start;
    std::vector<std::uint8_t> keys;  // ending with Enter or Esc
    std::int16_t stored;
    std::string cells;  // columns 63-66 of row 9 at the end
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PromptColumnCases : public ::testing::TestWithParam<PromptCase> {};

// What stands in the cells at the end is the value saved, whatever was typed.
TEST_P(PromptColumnCases, DigitsAndBackspace) {
    const PromptCase& c = GetParam();
    MemoryHost host{setup::ResetSetupState};
    screen::InitScreenToolkit();
    SetConfigDefaults();
    SetPromptColumn(c.start);
    DrawSetupScreen();
    for (auto key : c.keys) host.keys.push_back(key);
    // The editor is called without the field loop here, so the test sets attribute 0x70 itself,
    // the one the exit screen cases find in force after the prompt column.
    platform::TextColor(0);
    platform::TextBackground(7);
    EditPromptColumn();
    EXPECT_EQ(PromptColumn(), c.stored);
    EXPECT_EQ(MemoryHost::RowText(9).substr(62, 4), c.cells);
    EXPECT_TRUE(platform::CursorVisible());
    EXPECT_EQ(platform::Dos.CursorShape.startLine, 0);
    EXPECT_EQ(host.PendingKeys(), 0u);
}

// The field has two places, so 25 is full and a typed 7 is dropped, while a lone 0 counts as no
// digit at all. A value above 80 is cut before the first key acts on it: 123 becomes 80 and
// Backspace leaves 8, not 12. The second byte of an extended key is taken as a plain code, so 52
// types a 4, while 59 and 80 are no digits and change nothing. The cells are compared four wide to
// catch digits left behind by 123 or 1234.
INSTANTIATE_TEST_SUITE_P(
    Keys, PromptColumnCases,
    ::testing::Values(
        PromptCase{"ZeroIsNoTypedDigit", 0, {'4', '0', Enter}, 40, "40  "},
        PromptCase{"NinetyNineFromZeroBecomesEighty", 0, {'9', '9', Enter}, 80, "80  "},
        PromptCase{"FullFieldIgnoresDigits", 25, {'7', Enter}, 25, "25  "},
        PromptCase{"BackspaceLeavesNoPlaceBehind", 25, {Backspace, Enter}, 2, "2   "},
        PromptCase{"BackspaceTwiceLeavesZero", 25, {Backspace, Backspace, Enter}, 0, "0   "},
        PromptCase{"NinetyNineBecomesEighty", 25, {Backspace, Backspace, '9', '9', Enter}, 80, "80  "},
        PromptCase{"BackspaceWithNoDigitsDoesNothing", 5, {Backspace, Backspace, Backspace, '4', Enter}, 4, "4   "},
        PromptCase{"EscKeepsWhatWasTyped", 0, {Backspace, '7', Esc}, 7, "7   "},
        PromptCase{"ExtendedKeysAreCodes", 3, {0, 59, 0, 80, Enter}, 3, "3   "},
        PromptCase{"ScanCodeOfADigitCounts", 0, {0, 52, Enter}, 4, "4   "},
        PromptCase{"LargeFileValueIsCutWhenLeft", 123, {Enter}, 80, "80  "},
        PromptCase{"LargeFileValueClampedBeforeBackspace", 123, {Backspace, Enter}, 8, "8   "},
        PromptCase{"FourDigitFileValueLeavesNoDigitBehind", 1234, {Enter}, 80, "80  "}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

// While typing, the cells show the digits typed, the places still open and the
// cursor where the next digit goes.
TEST(PromptColumnEditor, TheFirstDigitReplacesAStartingZero) {
    MemoryHost host{setup::ResetSetupState};
    screen::InitScreenToolkit();
    SetConfigDefaults();
    DrawSetupScreen();
    host.PushKeys({'4'});
    platform::TextColor(0);
    platform::TextBackground(7);
    EXPECT_THROW(EditPromptColumn(), platform::KeysExhausted);
    // The 4 stands in the first place, column 63, and \xb1 marks the one place still open. Had the
    // starting 0 counted as a digit, the 4 would stand in column 64 and the cursor after it.
    EXPECT_EQ(MemoryHost::RowText(9).substr(62, 3), "4\xb1 ");
    EXPECT_EQ(platform::WhereX(), 64);
}

TEST_F(FieldLoop, EnterOnThePromptColumnReturnsToTheHeaderLength) {
    EnterTimes(14);
    host.PushKeys({Enter, 'H', Esc});
    Run({});
    EXPECT_EQ(Program.LastUserConfig.HeaderAnsiLength, 2);
}

// The number of Enters that leads to the field being left, and the background bits its colours
// hand on to the closing screen.
struct ExitCase {
    const char* name;
    int enters;
    std::uint8_t background;
};

TEST(ExitScreen, ClearedInTheColoursInForce) {
    const ExitCase rows[] = {{"from a colour field", 3, 0x00}, {"from Use Handles", 13, 0x70},
                             {"from the prompt column", 14, 0x70}};
    for (const ExitCase& row : rows) {
        // A new host for each row keeps the colours of the row before out of this one and starts
        // the delay count at zero.
        MemoryHost host{setup::ResetSetupState};
        screen::InitScreenToolkit();
        SetConfigDefaults();
        for (int i = 0; i < row.enters; ++i) host.PushKeys({Enter});
        host.PushKeys({Esc});
        DrawSetupScreen();
        RunFieldLoop();
        ShowExitScreen();
        EXPECT_EQ(MemoryHost::RowText(1).substr(0, 20), "\xfe Thanx for using...") << row.name;
        EXPECT_EQ(MemoryHost::RowText(4).substr(0, 43), "\xfe This bbs is online from 20:30 until 07:00") << row.name;
        EXPECT_EQ(MemoryHost::RowText(5).substr(0, 40), "  PLEASE REPORT ANY ERRORS AT THAT BBS!!") << row.name;
        EXPECT_EQ(AttrAt(1, 1) & 0xF0, row.background) << row.name;
        EXPECT_EQ(AttrAt(1, 1) & 0x0F, 11) << row.name;
        // The name's sixth character tells the rows apart: only "from a colour field" has an 'a'
        // there. After that field the cleared corner has foreground 1, after the other two 0.
        EXPECT_EQ(AttrAt(80, 25), row.background | (row.name[5] == 'a' ? 0x01 : 0x00)) << row.name;
        // The closing text takes ClosingTextRows, 6 rows, so the cursor ends on the row below it.
        EXPECT_EQ(platform::WhereY(), 7) << row.name;
        EXPECT_EQ(host.totalDelay.count(), 1500) << row.name;
        EXPECT_TRUE(platform::CursorVisible()) << row.name;
    }
}

}  // namespace

}  // namespace setup
