#include "platform/files/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Each length at its lowest and highest code point, and each way a sequence is no UTF-8.
TEST(Utf8, DecodesEachLengthAtItsBoundsAndRefusesWhatIsNoUtf8) {
    struct Case {
        std::string bytes;
        char32_t codePoint;
        std::size_t length;  // 0: refused
    };
    const Case cases[] = {
        {"A!", U'A', 1},
        {"\x7F", 0x7F, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBFz", 0x10FFFF, 4},
        {"", 0, 0},
        {"\x80", 0, 0},                  // a continuation without its lead
        {"\xC0\x80", 0, 0},              // overlong NUL
        {"\xE0\x9F\xBF", 0, 0},          // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong U+FFFF
        {"\xED\xA0\x80", 0, 0},          // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},      // beyond U+10FFFF
        {"\xE2\x82", 0, 0},              // cut short
        {"\xE2\x28\xA1", 0, 0},          // a lead followed by no continuation
    };
    for (const Case& row : cases) {
        const Utf8Char decoded = DecodeUtf8(row.bytes);
        EXPECT_EQ(decoded.length, row.length) << testing::PrintToString(row.bytes);
        if (row.length != 0) {
            EXPECT_EQ(decoded.codePoint, row.codePoint) << testing::PrintToString(row.bytes);
            EXPECT_EQ(EncodeUtf8(row.codePoint).view(), row.bytes.substr(0, row.length)) << "and encodes back";
        }
    }
}

}  // namespace
}  // namespace platform
