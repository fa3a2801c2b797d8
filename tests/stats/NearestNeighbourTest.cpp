#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/Rand48.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/NNQuadratFixture.h"
#include "stats/NearestNeighbourStats.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::BoxSample;

// Five crystals in the box 0 .. 10, worked out by hand:
//  0 (5,5,5)   r 0.5   nearest 1 at 1 (crystal 4 is closer but has r <= 0)
//  1 (6,5,5)   r 0.3   nearest 0 at 1
//  2 (5,7,5)   r 0.4   nearest 0 at 2
//  3 (1,1,1)   r 0.2   border at 1 is nearer than every crystal: no neighbour
//  4 (5,5,5.8) r -0.2  nearest 0 at 0.8, never anybody's neighbour
struct HandSample : BoxSample {
    HandSample() : BoxSample({0, 0, 0}, {10, 10, 10}) {
        Add({5, 5, 5}, 0.5);
        Add({6, 5, 5}, 0.3);
        Add({5, 7, 5}, 0.4);
        Add({1, 1, 1}, 0.2);
        Add({5, 5, 5.8}, -0.2);
        stats.intensity = 0.125;  // cube root 0.5: expected Poisson separation 1.108
        stats.meanRadius = 0.4;
    }
    void Run(HoleSet* holes = nullptr) {
        ComputeNeighbors(calc.context, region, holes);
        ComputeNNStats(calc.context, stats, region);
    }
};

TEST(NearestNeighbours, NeighbourDistanceAndGapPerCrystal) {
    HandSample s;
    s.Run();
    struct Expect {
        bool hasNeighbour;
        int near;
        double dist, edgeToEdge;
    };
    const Expect expect[] = {
        {true, 1, 1.0, 1.0 - 0.8},       {true, 0, 1.0, 1.0 - 0.8},
        {true, 0, 2.0, 2.0 - 0.9},       {false, 0, 1.0, 1.0},  // border distance for both
        {true, 0, 0.8, 0.8 + 0.2 - 0.5},
    };
    for (std::size_t i = 0; i < std::size(expect); ++i) {
        SCOPED_TRACE(i);
        const Crystal& xl = s.xls()[i];
        EXPECT_EQ(HasNeighbour(xl), expect[i].hasNeighbour);
        EXPECT_EQ(ReportedNear(xl), expect[i].near);
        EXPECT_NEAR(xl.dist, expect[i].dist, 1e-12);
        EXPECT_NEAR(xl.edgeToEdge, expect[i].edgeToEdge, 1e-12);
    }
    ASSERT_FALSE(s.host.setups.empty());
    EXPECT_EQ(s.host.setups[0].progMessage, "Calculating Nearest Neighbors...");
}

// Crystals 1 and 2 have crystal 0 as their nearest neighbour and count; the
// border-limited crystal 3 and the non-positive crystal 4 do not.
TEST(NearestNeighbours, StatisticsCountNeighboursOfCrystalZero) {
    HandSample s;
    s.Run();
    const Stats& st = s.stats;
    EXPECT_EQ(st.numValidCrystals, 3);
    EXPECT_EQ(st.numValidPairs, 3);
    // Separations 1, 1, 2.
    EXPECT_DOUBLE_EQ(st.minSeparation, 1.0);
    EXPECT_DOUBLE_EQ(st.maxSeparation, 2.0);
    EXPECT_NEAR(st.meanSeparation, 4.0 / 3, 1e-12);
    EXPECT_NEAR(st.separationSD, std::sqrt((3 * 6.0 - 16.0) / 6), 1e-12);
    // Neighbour radii 0.3, 0.5, 0.5.
    EXPECT_DOUBLE_EQ(st.minNNRadius, 0.3);
    EXPECT_DOUBLE_EQ(st.maxNNRadius, 0.5);
    EXPECT_NEAR(st.meanNNRadius, 1.3 / 3, 1e-12);
    EXPECT_NEAR(st.nnRadiusSD, std::sqrt((3 * 0.59 - 1.69) / 6), 1e-12);
    const double expected = 0.554 / 0.5;
    EXPECT_NEAR(st.orderingIndex, (4.0 / 3) / expected, 1e-9);
    EXPECT_NEAR(st.orderingTTest,
                std::fabs(4.0 / 3 - expected) / (std::sqrt(1.0 / 3) / std::sqrt(3.0)), 1e-9);
    EXPECT_NEAR(st.isolationIndex, (0.4 - 1.3 / 3) / 0.4 * 100, 1e-9);
}

// A hole near crystal 3 becomes its border: the surface at (1,1,1.6) minus
// 0.2 is 0.4 away.
// Indices beyond 32767 are kept whole: a dataset larger than 16-bit
// numbers allow finds the neighbours of its last crystals.
TEST(NearestNeighbours, IndicesBeyondSixteenBits) {
    constexpr int kSide = 33;  // 33^3 = 35937 crystals on a jittered lattice
    BoxSample s({0, 0, 0}, {kSide, kSide, kSide});
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            for (int k = 0; k < kSide; ++k)
                s.Add({i + 0.5, j + 0.5, k + 0.5 + 0.01 * ((i + 2 * j + 3 * k) % 7)}, 0.1);
    // A crystal in the middle with an index past 32767, moved towards the
    // next one along z.
    const std::size_t moved = (30 * kSide + 16) * kSide + 16;
    ASSERT_GT(moved, 32767u);
    s.xls()[moved].center.z += 0.4;
    ComputeNeighbors(s.calc.context, s.region, nullptr);
    EXPECT_EQ(s.xls()[moved].near, static_cast<int>(moved) + 1);
    EXPECT_EQ(ReportedNear(s.xls()[moved]), static_cast<int>(moved) + 1);
    EXPECT_EQ(s.xls()[moved + 1].near, static_cast<int>(moved));
}

TEST(NearestNeighbours, HoleSurfaceActsAsBorder) {
    testing::TempDir dir;
    const std::string path = dir.write(
        "holes.Int",
        "holes\nOne hole\nNumber of crystals:\t1\nTotal volume:\t1000\n1 1 1 1.6 0.2 0 0\n");
    HandSample s;
    stringFile file(false, path);
    std::unique_ptr<HoleSet> holesOwner = ReadHoleSet(s.calc.context, 10, file);
    HoleSet& holes = *holesOwner;
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_NEAR(NearestSideHoleDist(s.region, &holes, {1, 1, 1}), 0.4, 1e-12);
    EXPECT_NEAR(NearestSideHoleDist(s.region, nullptr, {1, 1, 1}), 1.0, 1e-12);
    s.Run(&holes);
    const Crystal& xl = s.xls()[3];
    EXPECT_FALSE(HasNeighbour(xl));
    EXPECT_NEAR(xl.dist, 0.4, 1e-12);
    EXPECT_NEAR(xl.edgeToEdge, 0.4, 1e-12);
    EXPECT_EQ(s.stats.numValidCrystals, 3);
}

TEST(NearestNeighbours, GapOfTouchingAndOverlappingPairs) {
    struct Case {
        double r0, r1, gap;
    };
    const Case cases[] = {{0.5, 0.5, 0.0}, {0.6, 0.5, -0.1}, {0.2, 0.3, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r0);
        BoxSample s({0, 0, 0}, {10, 10, 10});
        s.Add({5, 5, 5}, c.r0);
        s.Add({6, 5, 5}, c.r1);
        ComputeNeighbors(s.calc.context, s.region, nullptr);
        EXPECT_NEAR(s.xls()[0].edgeToEdge, c.gap, 1e-12);
        EXPECT_NEAR(s.xls()[1].edgeToEdge, c.gap, 1e-12);
        EXPECT_EQ(s.xls()[1].near, 0);
        EXPECT_TRUE(HasNeighbour(s.xls()[1]));
    }
}

// Equal distances keep the lower index; only strictly nearer candidates win.
TEST(NearestNeighbours, TiesKeepTheLowerIndex) {
    BoxSample s({0, 0, 0}, {10, 10, 10});
    s.Add({4, 5, 5}, 0.1);
    s.Add({6, 5, 5}, 0.1);
    s.Add({5, 5, 5}, 0.1);
    ComputeNeighbors(s.calc.context, s.region, nullptr);
    EXPECT_EQ(s.xls()[2].near, 0);
}

// The indexed search gives the scan's answers bit for bit, also where a few
// large crystals make the gaps reach far beyond the nearest centres, next to
// crystals without a positive radius, close to the border, and for twins (a
// centre repeated: equal distances, which keep the lower index).
TEST(NearestNeighbours, IndexedSearchMatchesTheScan) {
    for (const double big : {0.0, 0.8, 3.0}) {
        SCOPED_TRACE(big);
        std::vector<Crystal> answers[2];
        for (const bool scan : {false, true}) {
            BoxSample s({0, 0, 0}, {6, 6, 6});
            Rand48 rng(31);
            for (int i = 0; i < 600; ++i) {
                const double r =
                    i % 97 == 5 ? big : (i % 41 == 3 ? -0.05 : 0.02 + 0.1 * rng.Next());
                if (i % 53 == 7)
                    s.Add(s.xls()[static_cast<std::size_t>(i - 1)].center, r);
                else
                    s.Add({6 * rng.Next(), 6 * rng.Next(), 6 * rng.Next()}, r);
            }
            s.calc.context.straightforward = scan;
            ComputeNeighbors(s.calc.context, s.region, nullptr);
            answers[scan] = s.xls();
        }
        for (std::size_t i = 0; i < answers[0].size(); ++i) {
            ASSERT_EQ(answers[0][i].near, answers[1][i].near) << i;
            ASSERT_EQ(answers[0][i].dist, answers[1][i].dist) << i;
            ASSERT_EQ(answers[0][i].edgeToEdge, answers[1][i].edgeToEdge) << i;
        }
    }
}

// Without any valid crystal the statistics are left as the divisions give
// them, and nothing throws.
TEST(NearestNeighbours, NoValidCrystalGivesNotANumber) {
    BoxSample s({0, 0, 0}, {10, 10, 10});
    s.Add({1, 1, 1}, 0.5);
    s.Add({9, 9, 9}, 0.5);
    s.stats.intensity = 0.002;
    s.stats.meanRadius = 0.5;
    ComputeNeighbors(s.calc.context, s.region, nullptr);
    ComputeNNStats(s.calc.context, s.stats, s.region);
    EXPECT_EQ(s.stats.numValidCrystals, 0);
    EXPECT_TRUE(std::isnan(s.stats.meanSeparation));
    EXPECT_TRUE(std::isnan(s.stats.orderingIndex));
}

}  // namespace
}  // namespace korvale
