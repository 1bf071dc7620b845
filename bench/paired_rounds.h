// The figures of runs made in rounds: the median and quartiles of a run's
// values, and the ratios of two subjects' runs made in the same round, so a
// change of the machine's load between rounds falls on both sides alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace bench {

struct Quartiles {
    double lower = 0;   // 25 %
    double median = 0;  // 50 %
    double upper = 0;   // 75 %
};

// The value at fraction `at` of the sorted values, between the two nearest ranks.
inline double Quantile(const std::vector<double>& sorted, double at) {
    const double rank = at * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

inline Quartiles QuartilesOf(std::vector<double> values) {
    if (values.empty()) throw std::invalid_argument("no values");
    std::sort(values.begin(), values.end());
    return {Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75)};
}

// Round by round, ours over theirs.
inline std::vector<double> PairedRatios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    if (ours.size() != theirs.size()) throw std::invalid_argument("rounds differ");
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
    return ratios;
}

}  // namespace bench
