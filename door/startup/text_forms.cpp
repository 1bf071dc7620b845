/*
 * Builds the text forms from small pieces: the date and time join padded numbers, and upper case
 * goes through a 256-entry table made at compile time, so UpperChar is a single lookup valid for
 * every byte.
 */
#include "door/startup/text_forms.h"

#include <array>
#include <utility>

#include "platform/dos/counted_text.h"
#include "platform/files/hex_digits.h"

namespace door {

namespace {

// Lower-case accented letters of code page 437 and their upper case.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 25> AccentedUpperCase = {{
    {129, 154}, {130, 144}, {131, 'A'}, {132, 142}, {133, 'A'}, {134, 143}, {135, 128},
    {136, 'E'}, {137, 'E'}, {138, 'E'}, {139, 'I'}, {140, 'I'}, {141, 'I'}, {145, 146},
    {147, 'O'}, {148, 153}, {149, 'O'}, {150, 'U'}, {151, 'U'}, {152, 'Y'}, {160, 'A'},
    {161, 'I'}, {162, 'O'}, {163, 'U'}, {164, 165},
}};

// The identity fill comes first so that bytes without a capital map to themselves; the later loops
// overwrite only letters, such as 'a' to 'A' and 129 to 154.
constexpr std::array<std::uint8_t, 256> BuildUpperCaseTable() {
    std::array<std::uint8_t, 256> table{};
    for (int ch = 0; ch < 256; ++ch) table[ch] = static_cast<std::uint8_t>(ch);
    for (int ch = 'a'; ch <= 'z'; ++ch) table[ch] = static_cast<std::uint8_t>(ch - 'a' + 'A');
    for (auto [lower, upper] : AccentedUpperCase) table[lower] = upper;
    return table;
}

constexpr std::array<std::uint8_t, 256> UpperCaseTable = BuildUpperCaseTable();

// A one-character number text gets a leading "0".
std::string TwoDigits(int value) {
    std::string text = NumberText(value);
    if (text.size() == 1) text.insert(0, "0");
    return text;
}

}  // namespace

std::string NumberText(std::int32_t value) { return platform::DecimalText(value); }

std::string HexWord(std::uint16_t value) {
    std::string text;
    // The shifted value is passed unmasked, so HexDigit must use only its low four bits: for
    // 0xB800 the second step passes 0xB8 and needs "8".
    for (int shift = 12; shift >= 0; shift -= 4) text += platform::HexDigit(static_cast<unsigned>(value >> shift));
    return text;
}

std::string DateText(const platform::LocalDateTime& now) {
    // TwoDigits leaves longer numbers whole, so 1997 arrives as "1997" and is cut to "97"; a
    // two-digit year would end up empty.
    std::string year = TwoDigits(now.year);
    // A four-digit year leaves its last two digits.
    year.erase(0, 2);
    return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + year;
}

std::string LogTimeText(const platform::LocalDateTime& now) {
    return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second) + "." +
           TwoDigits(now.hundredths);
}

std::uint8_t UpperChar(std::uint8_t ch) { return UpperCaseTable[ch]; }

// Maps characters one by one and trims nothing, so blanks around a word survive a comparison.
std::string UpperText(std::string_view text) { return platform::MappedText(text, UpperChar); }

}  // namespace door
