// For tests: the whole text screen written down as one literal, its 25 rows of
// characters above its 25 rows of attributes, and a comparison that names the
// rows and columns that differ.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/cp437.h"
#include "platform/dos/text_buffer.h"

namespace platform {

// The letter an attribute map shows for each attribute, one letter per attribute.
using AttributeLegend = std::map<char, std::uint8_t>;

// The line between the character rows and the attribute rows.
inline constexpr std::string_view SnapshotDivider = "--";

// Rows 1-25 as their glyphs in UTF-8 (0 as "␀" and 255 as "⍽", which would read
// as blanks), each without its trailing blanks; the divider; then rows 1-25 of
// attributes as legend letters, "?" for one the legend lacks. Every line ends with "\n".
inline std::string ScreenSnapshot(const AttributeLegend& legend) {
    std::map<std::uint8_t, char> letters;
    for (auto [letter, attr] : legend) letters.emplace(attr, letter);
    std::string text, attributes;
    for (int y = 1; y <= ScreenRows; ++y) {
        std::string row;
        for (int x = 1; x <= ScreenColumns; ++x) {
            std::uint8_t ch = CharAt(x, y);
            row += ch == 0 ? "␀" : ch == 255 ? "⍽" : Cp437GlyphUtf8(ch);
            auto letter = letters.find(AttrAt(x, y));
            attributes += letter == letters.end() ? '?' : letter->second;
        }
        text += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
        attributes += "\n";
    }
    return text + std::string(SnapshotDivider) + "\n" + attributes;
}

namespace snapshot_detail {

inline std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The code points of a UTF-8 line, each as its own text, so columns count cells.
inline std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 1;
        while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) ++length;
        cells.push_back(line.substr(i, length));
        i += length;
    }
    return cells;
}

}  // namespace snapshot_detail

// EXPECT_PRED_FORMAT2(platform::ScreenShows, R"(
// ...the snapshot...
// )", legend): a first "\n" of the expected snapshot is not part of it. On a
// difference the message names each row that differs, marks its columns (with
// the attribute found, in hex, for an attribute row) and gives the whole
// screen found, to compare or to take over.
inline ::testing::AssertionResult ScreenShows(const char*, const char*, std::string_view expected,
                                              const AttributeLegend& legend) {
    if (expected.starts_with('\n')) expected.remove_prefix(1);
    const std::string found = ScreenSnapshot(legend);
    if (found == expected) return ::testing::AssertionSuccess();

    const std::vector<std::string> want = snapshot_detail::Lines(expected), have = snapshot_detail::Lines(found);
    std::ostringstream message;
    if (want.size() != have.size())
        message << "expected " << want.size() << " lines, the snapshot has " << have.size() << "\n";
    for (std::size_t i = 0; i < want.size() && i < have.size(); ++i) {
        if (want[i] == have[i]) continue;
        if (i == static_cast<std::size_t>(ScreenRows)) {
            message << "the divider:\n  expected |" << want[i] << "\n  found    |" << have[i] << "\n";
            continue;
        }
        const bool attributes = i > static_cast<std::size_t>(ScreenRows);
        const int row = static_cast<int>(attributes ? i - ScreenRows : i + 1);
        const std::vector<std::string> a = snapshot_detail::Cells(want[i]), b = snapshot_detail::Cells(have[i]);
        std::string marks;
        std::ostringstream foundAttributes;
        for (std::size_t x = 0; x < std::max(a.size(), b.size()); ++x) {
            const bool same = x < a.size() && x < b.size() && a[x] == b[x];
            marks += same ? ' ' : '^';
            if (!same && attributes && x < static_cast<std::size_t>(ScreenColumns))
                foundAttributes << " " << x + 1 << ":" << std::hex << std::setw(2) << std::setfill('0') << std::uppercase
                                << int(AttrAt(static_cast<int>(x) + 1, row)) << std::dec;
        }
        marks.erase(marks.find_last_not_of(' ') + 1);
        message << (attributes ? "attributes" : "characters") << " of row " << row << ":\n  expected |" << want[i]
                << "\n  found    |" << have[i] << "\n            " << marks << "\n";
        if (attributes) message << "  attributes found (column:hex):" << foundAttributes.str() << "\n";
    }
    return ::testing::AssertionFailure() << message.str() << "the whole screen found:\n" << found;
}

}  // namespace platform
