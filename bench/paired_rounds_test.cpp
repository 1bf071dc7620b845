#include "bench/paired_rounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PairedRounds, QuartilesLieBetweenTheNearestRanks) {
    struct Case {
        std::vector<double> values;
        double lower, median, upper;
    };
    const std::vector<Case> cases = {
        {{7}, 7, 7, 7},
        {{4, 1, 3, 2, 5}, 2, 3, 4},       // odd: each quartile on a rank
        {{10, 40, 20, 30}, 17.5, 25, 32.5},  // even: between two ranks
    };
    for (const Case& c : cases) {
        const bench::Quartiles quartiles = bench::QuartilesOf(c.values);
        EXPECT_DOUBLE_EQ(quartiles.lower, c.lower);
        EXPECT_DOUBLE_EQ(quartiles.median, c.median);
        EXPECT_DOUBLE_EQ(quartiles.upper, c.upper);
    }
    EXPECT_THROW(bench::QuartilesOf({}), std::invalid_argument);
}

TEST(PairedRounds, RatiosAreTakenRoundByRound) {
    // A slow second round on both sides leaves the ratio alone.
    EXPECT_EQ(bench::PairedRatios({2, 20, 3}, {1, 10, 3}), (std::vector<double>{2, 2, 1}));
    EXPECT_THROW(bench::PairedRatios({1, 2}, {1}), std::invalid_argument);
}

}  // namespace
