/*
 * Finds the likeliest meaning of a mistyped word: ClosestWord takes a candidate the word begins,
 * and only then measures each one with EditDistance.
 */
#include "command/close_words.h"

#include <algorithm>
#include <vector>

namespace command {

std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            // Here row[j] is still the previous row's value and row[j - 1] this row's, so the old
            // row[j] is saved first to serve as the next diagonal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::optional<std::string_view> ClosestWord(std::string_view word, std::span<const std::string_view> candidates) {
    constexpr std::size_t MostEdits = 2;
    if (word.empty() || std::find(candidates.begin(), candidates.end(), word) != candidates.end()) return std::nullopt;
    for (std::string_view candidate : candidates)
        if (candidate.starts_with(word)) return candidate;
    std::optional<std::string_view> closest;
    // One past the limit: three edits fail the strict test, and a later equal never replaces the
    // first.
    std::size_t fewest = MostEdits + 1;
    for (std::string_view candidate : candidates) {
        const std::size_t edits = EditDistance(word, candidate);
        if (edits < fewest) {
            fewest = edits;
            closest = candidate;
        }
    }
    return closest;
}

}  // namespace command
