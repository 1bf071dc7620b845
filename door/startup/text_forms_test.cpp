/*
 * Checks the text forms against tables of inputs and expected results, one table per test.
 * EXPECT_EQ lets a loop carry on after a mismatch, so one run can report several bad rows.
 */
#include "door/startup/text_forms.h"

#include <gtest/gtest.h>

namespace door {

namespace {

// The lowest 32-bit value is written as -2147483647 - 1 because 2147483648 alone does not fit a
// 32-bit int.
TEST(NumberText, DecimalWithSignAndNoPadding) {
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {-1, "-1"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}, {7, "7"}};
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(HexWord, FourUpperCaseDigits) {
    const struct {
        std::uint16_t value;
        const char* text;
    } cases[] = {{0, "0000"}, {65535, "FFFF"}, {0xB800, "B800"}, {0x00AF, "00AF"}, {0x1234, "1234"}};
    for (const auto& c : cases) EXPECT_EQ(HexWord(c.value), c.text) << c.value;
}

// The first row has one-digit fields to show the padding, and the year 2000 to show that "00"
// survives the cut.
TEST(DateAndTimeTexts, TwoDigitFieldsOfAClockReading) {
    const struct {
        platform::LocalDateTime now;
        const char* date;
        const char* time;
    } cases[] = {
        {{2000, 1, 5, 9, 5, 3, 7}, "01-05-00", "09:05:03.07"},
        {{1994, 12, 31, 23, 59, 59, 99}, "12-31-94", "23:59:59.99"},
        {{2026, 10, 10, 0, 0, 0, 0}, "10-10-26", "00:00:00.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateText(c.now), c.date);
        EXPECT_EQ(LogTimeText(c.now), c.time);
    }
}

// '`' and '{' border a-z, so a loop bound off by one would fail here.
TEST(UpperChar, CodePage437Table) {
    const struct {
        std::uint8_t lower, upper;
    } cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'Z', 'Z'}, {'0', '0'}, {'@', '@'}, {'[', '['}, {'`', '`'}, {'{', '{'},
        {0, 0}, {127, 127}, {128, 128}, {129, 154}, {130, 144}, {131, 'A'}, {132, 142}, {133, 'A'}, {134, 143},
        {135, 128}, {136, 'E'}, {137, 'E'}, {138, 'E'}, {139, 'I'}, {140, 'I'}, {141, 'I'}, {142, 142},
        {143, 143}, {144, 144}, {145, 146}, {146, 146}, {147, 'O'}, {148, 153}, {149, 'O'}, {150, 'U'},
        {151, 'U'}, {152, 'Y'}, {153, 153}, {154, 154}, {155, 155}, {159, 159}, {160, 'A'}, {161, 'I'},
        {162, 'O'}, {163, 'U'}, {164, 165}, {165, 165}, {166, 166}, {225, 225}, {254, 254}, {255, 255},
    };
    // The cast to int makes a failure print the code as a number, not as a raw character.
    for (const auto& c : cases) EXPECT_EQ(UpperChar(c.lower), c.upper) << int(c.lower);
}

// Byte 0x82 is 130 and becomes 144, or 0x90; 0xE1 is 225, has no accented pair and stays.
TEST(UpperText, EveryCharacterSameLength) {
    const struct {
        const char* text;
        const char* upper;
    } cases[] = {{"on", "ON"}, {"\x82", "\x90"}, {"\x83", "A"}, {"\xE1", "\xE1"}, {" oN ", " ON "}, {"", ""},
                 {"c:\\ra\\sem", "C:\\RA\\SEM"}};
    for (const auto& c : cases) EXPECT_EQ(UpperText(c.text), c.upper) << c.text;
}

}  // namespace

}  // namespace door
