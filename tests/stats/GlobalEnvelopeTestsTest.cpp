// The global envelope tests on curves small enough to rank by hand: the
// two-sided mid-ranks and the lexicographic order with its ties, the
// critical measure and the band it spans, where the curve leaves the band,
// and the MAD and DCLF statistics against the mean of the other curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stats/GlobalEnvelopeTests.h"

namespace korvale {
namespace {

using Curves = std::vector<std::vector<double>>;

std::vector<std::size_t> All(std::size_t n) {
    std::vector<std::size_t> indices(n);
    for (std::size_t k = 0; k < n; ++k) indices[k] = k;
    return indices;
}

// 19 simulations whose order changes from distance to distance (each is the
// smallest somewhere, never everywhere), at five distances.
Curves Shuffled19() {
    Curves sims(19, std::vector<double>(5));
    for (int i = 0; i < 19; ++i)
        for (int k = 0; k < 5; ++k) sims[i][k] = (i + 7 * k) % 19;
    return sims;
}

TEST(ErlTest, ACurveAboveEverySimulationEverywhereIsTheOnlyMostExtreme) {
    const std::vector<double> r = {0.1, 0.2, 0.3, 0.4, 0.5};
    const std::vector<double> observed(5, 100.0);
    const ErlResult e = ErlTest(r, observed, Shuffled19(), All(5));
    EXPECT_DOUBLE_EQ(e.measure, 1.0 / 20);
    EXPECT_DOUBLE_EQ(e.pValue, 1.0 / 20);
    EXPECT_TRUE(Rejects(e.pValue));
    // The band spans the simulations only, which never pass 18.
    for (std::size_t j = 0; j < 5; ++j) EXPECT_LE(e.upper[j], 18.0);
    ASSERT_EQ(e.exits.size(), 1u);
    EXPECT_TRUE(e.exits[0].above);
    EXPECT_DOUBLE_EQ(e.exits[0].from, 0.1);
    EXPECT_DOUBLE_EQ(e.exits[0].to, 0.5);
}

TEST(ErlTest, TiedRankVectorsCountAgainstTheObservedCurve) {
    // The observed curve is the largest everywhere and simulation 1 the
    // smallest everywhere: both have ranks (1, 1, 1), so p = 2/4.
    const std::vector<double> r = {1, 2, 3};
    const ErlResult e = ErlTest(r, {10, 10, 10}, Curves{{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}, All(3));
    EXPECT_DOUBLE_EQ(e.measure, 0.5);
    EXPECT_DOUBLE_EQ(e.pValue, 0.5);
    EXPECT_TRUE(e.exits.empty());
}

TEST(ErlTest, TiedValuesTakeTheirMidRank) {
    // Values 5, 5, 1, 9: the two 5s share ranks 2 and 3 (2.5 from below and
    // from above), 1 and 9 have two-sided rank 1, so the observed curve is
    // the least extreme: E = 4/4 and p = 1.
    const ErlResult e = ErlTest({1}, {5}, Curves{{5}, {1}, {9}}, All(1));
    EXPECT_DOUBLE_EQ(e.measure, 1.0);
    EXPECT_DOUBLE_EQ(e.pValue, 1.0);
    // alpha (s + 1) = 0.2 allows no smaller measure: every curve is in the band.
    EXPECT_DOUBLE_EQ(e.lower[0], 1);
    EXPECT_DOUBLE_EQ(e.upper[0], 9);
}

TEST(ErlTest, ExitsAreRunsOfOneSide) {
    // Nine simulations 1..9 at every distance but shifted so that ranks
    // vary; the observed curve is far below at the first two distances,
    // inside at the third, far above at the last.
    Curves sims(99, std::vector<double>(4));
    for (int i = 0; i < 99; ++i)
        for (int k = 0; k < 4; ++k) sims[i][k] = (i + 31 * k) % 99;
    const ErlResult e = ErlTest({1, 2, 3, 4}, {-5, -5, 49.5, 500}, sims, All(4));
    EXPECT_TRUE(Rejects(e.pValue));
    ASSERT_EQ(e.exits.size(), 2u);
    EXPECT_FALSE(e.exits[0].above);
    EXPECT_DOUBLE_EQ(e.exits[0].from, 1);
    EXPECT_DOUBLE_EQ(e.exits[0].to, 2);
    EXPECT_TRUE(e.exits[1].above);
    EXPECT_DOUBLE_EQ(e.exits[1].from, 4);
    EXPECT_DOUBLE_EQ(e.exits[1].to, 4);
}

TEST(DeviationTests, MadAndDclfTakeEachSimulationFromTheMeanOfTheOthers) {
    // Mean of all: (1, 0); the observed deviation is 2 at the first distance.
    // Simulations against the others' means (1, 0.5, 1.5 at the first
    // distance): 0, 1.5, 1.5; none reaches 2, so p = 1/4 for both.
    const std::vector<double> observed = {3, 0};
    const Curves sims = {{1, 0}, {2, 0}, {0, 0}};
    const MonteCarloResult mad = MadTest(observed, sims, All(2));
    EXPECT_DOUBLE_EQ(mad.statistic, 2);
    EXPECT_DOUBLE_EQ(mad.pValue, 0.25);
    const MonteCarloResult dclf = DclfTest({0.5, 1.0}, observed, sims, All(2));
    EXPECT_DOUBLE_EQ(dclf.statistic, 4 * 0.5);
    EXPECT_DOUBLE_EQ(dclf.pValue, 0.25);
    // Mean 2, observed deviation 2; the simulations' deviations from the
    // others' means are 1.5, 4.5 and 3: two reach it, p = 3/4.
    const Curves far = {{1, 0}, {5, 0}, {0, 0}};
    EXPECT_DOUBLE_EQ(MadTest({4, 0}, far, All(2)).pValue, 0.75);
    // Simulations exactly as far out as the observed curve count against it:
    // observed 1.5 is 1 from the mean 0.5; each simulation is 1 from the other.
    EXPECT_DOUBLE_EQ(MadTest({1.5, 0}, Curves{{0, 0}, {1, 0}}, All(2)).pValue, 1.0);
    // One simulation has no others to be compared with.
    EXPECT_TRUE(std::isnan(MadTest(observed, {{1, 0}}, All(2)).pValue));
}

TEST(TestedDistances, KeepOnlyDistancesDefinedInEveryCurveAndInTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> r = {0.1, 0.2, 0.3, 0.4, 0.5};
    const std::vector<double> observed = {1, 1, NAN, 1, 1};
    const Curves sims = {{1, 1, 1, 1, 1}, {1, inf, 1, 1, 1}};
    EXPECT_EQ(TestedDistances(r, observed, sims, std::nullopt),
              (std::vector<std::size_t>{0, 3, 4}));
    EXPECT_EQ(TestedDistances(r, observed, sims, DistanceRange{0.15, 0.4}),
              (std::vector<std::size_t>{3}));
    EXPECT_TRUE(TestedDistances(r, observed, sims, DistanceRange{0.2, 0.3}).empty());
}

}  // namespace
}  // namespace korvale
