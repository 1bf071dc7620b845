/*
 * Checks the key filter with scripted codes, the bit layout of key sets, and the text helpers at
 * their limits.
 */
#include "screen/key_input.h"

#include <gtest/gtest.h>

#include "platform/testing/memory_host.h"

namespace screen {

namespace {

TEST(ReadKeyIn, AcceptsOnlyCodesOfTheSetUpperCased) {
    // 72 is both 'H' and the scan code of Up, and 80 both 'P' and that of Down, so letter and
    // arrow are accepted alike.
    constexpr KeySet listKeys = MakeKeySet({13, 27, 72, 80});
    // left counts the codes still queued: after {27, 13} the 27 is taken and one remains.
    struct Row { std::vector<std::uint8_t> keys; std::uint8_t lastKey; std::size_t left; };
    const Row rows[] = {
        {{'h'}, 72, 0},
        {{'H'}, 72, 0},
        {{0, 72}, 72, 0},          // Up: the 0 is dropped, the scan code accepted
        {{'p'}, 80, 0},
        {{0, 80}, 80, 0},
        {{0, 59, 'x', 13}, 13, 0}, // F1 and other keys are passed over
        {{27, 13}, 27, 1},
    };
    for (const Row& row : rows) {
        platform::MemoryHost host{ResetScreenState};
        for (auto code : row.keys) host.keys.push_back(code);
        ReadKeyIn(listKeys);
        EXPECT_EQ(Screen.LastKey, row.lastKey);
        EXPECT_EQ(host.PendingKeys(), row.left);
    }
}

TEST(KeySet, StoresCodeAsBitOfByte) {
    constexpr KeySet set = MakeKeySet({0, 13, 255});
    // 13 / 8 is 1 and 13 % 8 is 5; 255 gives byte 31, bit 7.
    EXPECT_EQ(set[1], 1 << 5);
    EXPECT_EQ(set[31], 1 << 7);
    EXPECT_TRUE(InKeySet(set, 0));
    EXPECT_FALSE(InKeySet(set, 12));
}

TEST(TextHelpers, UpperCaseAndFit) {
    // Byte 82h lies outside a-z and stays.
    EXPECT_EQ(UpperCaseText("qZt \x82!"), "QZT \x82!");
    EXPECT_EQ(FitText("12", 3, ' '), "12 ");
    EXPECT_EQ(FitText("12345", 3, ' '), "123");
    EXPECT_EQ(FitText("", 0, ' '), "");
}

}  // namespace

}  // namespace screen
