/*
 * Runs EditField against an in-memory DOS host, with no real keyboard or screen. Each table row
 * supplies a starting text, a field width and scripted key codes. A single parameterised test then
 * compares the returned text, the ending key, the drawn cells and the colours left behind. A
 * separate test lets the keys run out in mid-edit, because the editing colours are gone once an
 * edit has ended.
 */
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "screen/key_input.h"

namespace screen {

namespace {

// A special key arrives as two codes, a 0 followed by its scan code, so each of these must be
// queued as a pair.
constexpr std::uint8_t Left[] = {0, 75}, Right[] = {0, 77}, Home[] = {0, 71}, End[] = {0, 79};
constexpr std::uint8_t Del[] = {0, 83}, Down[] = {0, 80}, Up[] = {0, 72}, F1[] = {0, 59}, F2[] = {0, 60};

// The rows below fill this by position, so the order of the fields matters.
struct EditCase {
    const char* name;
    std::string initial;
    int width;
    bool navKeys;
    std::vector<std::uint8_t> keys;
    std::string result;
    std::uint8_t lastKey;
    // Its length sets how many cells are compared, and it may exceed width, as when all seven
    // letters of ABCDEFG show for a field of 5.
    std::string drawn;  // the cells of row 5 from column 10 after the edit
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint8_t> Keys(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Turns a key pair into a vector so that it can stand beside plain codes in Keys; an array of
// another length does not compile.
std::vector<std::uint8_t> K(const std::uint8_t (&pair)[2]) { return {pair[0], pair[1]}; }

class EditFieldCases : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditFieldCases, EditsAndTrims) {
    const EditCase& c = GetParam();
    platform::MemoryHost host{ResetScreenState};
    // Set after the host is made, because ResetScreenState clears this flag.
    Screen.FieldNavKeys = c.navKeys ? 1 : 0;
    for (auto code : c.keys) host.keys.push_back(code);
    std::string result = EditField(10, 5, c.initial, c.width);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Screen.LastKey, c.lastKey);
    // RowText counts from 0, so index 9 is column 10, the field's first cell.
    EXPECT_EQ(platform::MemoryHost::RowText(5).substr(9, c.drawn.size()), c.drawn);
    EXPECT_EQ(platform::AttrAt(10, 5), 0x70);
    EXPECT_EQ(platform::Dos.ConsoleAttr, 0x70);
    // A leftover code would mean that the edit ended before the last scripted key.
    EXPECT_EQ(host.PendingKeys(), 0u);
}

// Result and drawn differ where trimming or cutting applies: A followed by FFh stays on screen as
// two characters but returns as A alone, while an FFh with text behind it is kept. The row name
// becomes part of the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditFieldCases,
    ::testing::Values(
        EditCase{"InsertAtStart", "ABC", 5, false, {'X', 13}, "XABC", 13, "XABC "},
        EditCase{"InsertPushesTheLastOff", "ABCDE", 5, false, {'X', 13}, "XABCD", 13, "XABCD"},
        EditCase{"TypingBehindTheLastCellChangesNothing", "AB", 3, false,
                 Keys({K(End), K(Right), K(Right), {'Z', 'Y', 13}}), "AB", 13, "AB "},
        EditCase{"EndGoesBehindTheLastNonBlank", "AB", 5, false, Keys({K(End), {'C', 13}}), "ABC", 13, "ABC  "},
        EditCase{"EndInBlanksGoesToTheSecondCell", "", 4, false, Keys({K(End), {'Q', 13}}), " Q", 13, " Q  "},
        EditCase{"BackspaceAtFirstCellDoesNothing", "AB", 3, false, {8, 27}, "AB", 27, "AB "},
        EditCase{"BackspaceRemovesLeftOfCursor", "ABC", 3, false, Keys({K(Right), K(Right), {8, 13}}), "AC", 13,
                 "AC "},
        EditCase{"DelRemovesUnderCursor", "ABC", 4, false, Keys({K(Right), K(Del), {13}}), "AC", 13, "AC  "},
        EditCase{"DelBehindTheLastCellBlanksIt", "ABC", 3, false, Keys({K(End), K(Right), K(Del), {13}}), "AB", 13,
                 "AB "},
        EditCase{"HomeAndLeft", "ABC", 3, false, Keys({K(End), K(Home), K(Left), {'Z', 13}}), "ZAB", 13, "ZAB"},
        EditCase{"LongerTextEditedWholeReturnedCut", "ABCDEFG", 5, false, {13}, "ABCDE", 13, "ABCDEFG"},
        EditCase{"BlanksGiveTheEmptyText", "   ", 5, false, {13}, "", 13, "     "},
        EditCase{"NavKeysEndWhenSet", "A", 2, true, K(Down), "A", 1, "A "},
        EditCase{"UpWhenSet", "A", 2, true, K(Up), "A", 2, "A "},
        EditCase{"F1AndF2WhenSet", "A", 2, true, Keys({K(F2)}), "A", 4, "A "},
        EditCase{"F1WhenSet", "A", 2, true, K(F1), "A", 3, "A "},
        EditCase{"NavKeysIgnoredWhenClear", "A", 2, false, Keys({K(Down), K(Up), K(F1), {'B', 13}}), "BA", 13, "BA"},
        EditCase{"CtrlBEndsEvenWhenClear", "A", 2, false, {2}, "A", 2, "A "},
        EditCase{"TabDoesNothingWhenClear", "A", 2, false, {9, 0, 15, 27}, "A", 27, "A "},
        EditCase{"TabAsDownShiftTabAsUpWhenSet", "A", 2, true, {9}, "A", 1, "A "},
        EditCase{"ShiftTabAsUpWhenSet", "A", 2, true, {0, 15}, "A", 2, "A "},
        EditCase{"HighBytesAreText", "", 2, false, {0xFF, 0x82, 13}, "\xff\x82", 13, "\xff\x82"},
        EditCase{"TrailingFFIsTrimmed", "", 3, false, {'A', 0xFF, 13}, "A", 13, "A\xff "}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(EditField, DrawsInWhiteOnBlueWhileEditing) {
    platform::MemoryHost host{ResetScreenState};
    Screen.FieldNavKeys = 0;
    host.PushKeys({'X'});
    // Only X is queued, so the editor's next read throws and leaves the screen as it stood in
    // mid-edit.
    EXPECT_THROW(EditField(10, 5, "AB", 4), platform::KeysExhausted);
    EXPECT_EQ(platform::MemoryHost::RowText(5).substr(9, 4), "XAB ");
    EXPECT_EQ(platform::AttrAt(10, 5), 0x1F);
    // Column 13 is the last of the four cells, so the blank part of the field is coloured too.
    EXPECT_EQ(platform::AttrAt(13, 5), 0x1F);
    EXPECT_EQ(platform::WhereX(), 11);  // the cursor stands behind the typed character
    EXPECT_TRUE(platform::CursorVisible());
}

}  // namespace

}  // namespace screen
