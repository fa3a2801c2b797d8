#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/NNQuadratFixture.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/QuadratTests.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::BoxSample;

enum class Pattern { Random, Lattice, Clustered };

// 1728 centres in the box 0 .. 10, placed by a generator of the test's
// own (not the calculator's, so the tests' draws stay independent of it).
struct PatternSample : BoxSample {
    static constexpr double kStep = 10.0 / 12;
    explicit PatternSample(Pattern pattern) : BoxSample({0, 0, 0}, {10, 10, 10}) {
        Rand48 place(98765);
        switch (pattern) {
            case Pattern::Random:
                for (int i = 0; i < 1728; ++i)
                    Add({RandomDbl(place, 0, 10), RandomDbl(place, 0, 10), RandomDbl(place, 0, 10)},
                        0.1);
                break;
            case Pattern::Lattice:
                for (int i = 0; i < 12; ++i)
                    for (int j = 0; j < 12; ++j)
                        for (int k = 0; k < 12; ++k)
                            Add({(i + 0.5) * kStep, (j + 0.5) * kStep, (k + 0.5) * kStep}, 0.1);
                break;
            case Pattern::Clustered:
                for (int c = 0; c < 108; ++c) {
                    const Point3DFloat centre(RandomDbl(place, 1, 9), RandomDbl(place, 1, 9),
                                              RandomDbl(place, 1, 9));
                    for (int i = 0; i < 16; ++i)
                        Add(centre + Point3DFloat(RandomDbl(place, -0.3, 0.3),
                                                  RandomDbl(place, -0.3, 0.3),
                                                  RandomDbl(place, -0.3, 0.3)),
                            0.05);
                }
                break;
        }
        stats.intensity = static_cast<double>(xls().size()) / stats.totalVolume;
    }
};

// The chi-square of a random pattern is of the order of its degrees of
// freedom, far below what regular or clustered patterns give; the
// random-point statistic is about 1 for a random pattern, below it for a
// lattice and above it for clusters.
TEST(QuadratTests, PatternsGiveTheExpectedSide) {
    PatternSample random(Pattern::Random), lattice(Pattern::Lattice), clustered(Pattern::Clustered);
    for (PatternSample* s : {&random, &lattice, &clustered}) {
        ComputeQuadrat(s->calc.context, QuadratOptionsFrom(s->prefs), s->stats, s->region, nullptr);
        ComputeRandomPt(s->calc.context, RandomPointOptionsFrom(s->prefs), s->stats, s->region,
                        nullptr);
        EXPECT_EQ(s->stats.quadratDOF, 6);  // 1000 placings: 7 classes and the tail
        EXPECT_GT(s->stats.quadratSD, 0);
        EXPECT_GT(s->stats.randomPtSD, 0);
    }
    EXPECT_GT(random.stats.quadratMean, 3);
    EXPECT_LT(random.stats.quadratMean, 15);
    EXPECT_GT(lattice.stats.quadratMean, 10 * random.stats.quadratMean);
    EXPECT_GT(clustered.stats.quadratMean, 10 * random.stats.quadratMean);
    // Points whose nearest centre lies beyond the border are replaced, which
    // favours short distances near the border: in a sample this small a
    // random pattern reads about 10 % low.
    EXPECT_GT(random.stats.randomPtMean, 0.8);
    EXPECT_LT(random.stats.randomPtMean, 1.1);
    EXPECT_LT(lattice.stats.randomPtMean, 0.7);
    EXPECT_GT(clustered.stats.randomPtMean, 1.5);

    // Ordering index of the random pattern near 1 as well.
    random.stats.meanRadius = 0.1;
    ComputeNeighbors(random.calc.context, random.region, nullptr);
    ComputeNNStats(random.calc.context, random.stats, random.region);
    EXPECT_NEAR(random.stats.orderingIndex, 1, 0.12);
}

TEST(QuadratTests, SameSeedSameResultsOtherSeedOthers) {
    auto run = [](std::int32_t seed) {
        PatternSample s(Pattern::Random);
        s.prefs.seed = seed;
        s.prefs.quadratNumReps = 3;
        s.prefs.RPNumReps = 3;
        s.calc.ReseedGenerators();
        ComputeQuadrat(s.calc.context, QuadratOptionsFrom(s.prefs), s.stats, s.region, nullptr);
        ComputeRandomPt(s.calc.context, RandomPointOptionsFrom(s.prefs), s.stats, s.region,
                        nullptr);
        return std::vector<double>{s.stats.quadratMean, s.stats.quadratSD, s.stats.randomPtMean,
                                   s.stats.randomPtSD};
    };
    const auto a = run(1234567), b = run(1234567), c = run(42);
    EXPECT_EQ(a, b);
    EXPECT_NE(a[0], c[0]);
    EXPECT_NE(a[2], c[2]);
}

// One repetition has an SD of exactly 0; fewer placings give fewer classes
// (100 placings: classes 0 .. 4 and the tail).
TEST(QuadratTests, SingleRepetitionAndClassCount) {
    PatternSample s(Pattern::Random);
    s.prefs.quadratNumReps = 1;
    s.prefs.RPNumReps = 1;
    s.prefs.quadratNumPlacings = 100;
    s.prefs.RPNumPlacings = 100;
    ComputeQuadrat(s.calc.context, QuadratOptionsFrom(s.prefs), s.stats, s.region, nullptr);
    ComputeRandomPt(s.calc.context, RandomPointOptionsFrom(s.prefs), s.stats, s.region, nullptr);
    EXPECT_EQ(s.stats.quadratDOF, 4);
    EXPECT_EQ(s.stats.quadratSD, 0);
    EXPECT_EQ(s.stats.randomPtSD, 0);
    EXPECT_GT(s.stats.quadratMean, 0);
    EXPECT_GT(s.stats.randomPtMean, 0);
}

// A sphere nearly as wide as the box can only sit near its middle, where it
// always holds the three crystals placed there: every placing lands in
// class 3 and the chi-square follows from the expected counts alone.
TEST(QuadratTests, ChiSquareFromClassCounts) {
    BoxSample s({0, 0, 0}, {1, 1, 1});
    for (double dx : {-0.01, 0.0, 0.01}) s.Add({0.5 + dx, 0.5, 0.5}, 0.01);
    // rho = 0.45: centres lie in 0.45 .. 0.55 on each axis, at most 0.1 from
    // every crystal.
    s.stats.totalVolume = 0.45 * 0.45 * 0.45 * 3 * kFourPi / 6;
    s.prefs.quadratNumPlacings = 100;
    s.prefs.quadratNumReps = 2;
    ComputeQuadrat(s.calc.context, QuadratOptionsFrom(s.prefs), s.stats, s.region, nullptr);
    double chi = 0, sum = 0;
    for (int m = 0; m < 5; ++m) {
        const double expected = 100 * std::exp(-2.0) * std::pow(2.0, m) / factorial(m);
        const double observed = m == 3 ? 100 : 0;
        chi += (observed - expected) * (observed - expected) / expected;
        sum += expected;
    }
    chi += 100 - sum;  // the empty tail class: (0 - E)^2 / E
    EXPECT_EQ(s.stats.quadratDOF, 4);
    EXPECT_NEAR(s.stats.quadratMean, chi, 1e-9);
    EXPECT_NEAR(s.stats.quadratSD, 0, 1e-6);
}

// A slab thinner than the sphere: the alert, the cleared fields and the
// exception that ends only this test.
TEST(QuadratTests, LopsidedSampleFailsWithAlert) {
    BoxSample s({0, 0, 0}, {10, 10, 0.5});
    for (int i = 0; i < 10; ++i) s.Add({1.0 + i * 0.8, 5, 0.25}, 0.1);
    s.stats.quadratMean = 99;
    EXPECT_THROW(
        ComputeQuadrat(s.calc.context, QuadratOptionsFrom(s.prefs), s.stats, s.region, nullptr),
        QuadratFailed);
    ASSERT_EQ(s.host.alerts.size(), 1u);
    EXPECT_EQ(s.host.alerts[0].title, "Quadrat Failed");
    EXPECT_EQ(
        s.host.alerts[0].message,
        "Can't do a spherical quadrat test on this sample.  Evidently the sample space is too "
        "lopsided to be able to fit the right sized sphere inside.");
    EXPECT_EQ(s.stats.quadratMean, 0);
    EXPECT_EQ(s.stats.quadratSD, 0);
    // The random-point test is unaffected.
    s.stats.intensity = 10 / 50.0;
    s.prefs.RPNumReps = 2;
    EXPECT_NO_THROW(ComputeRandomPt(s.calc.context, RandomPointOptionsFrom(s.prefs), s.stats,
                                    s.region, nullptr));
    EXPECT_GT(s.stats.randomPtMean, 0);
}

// The box passes the size check, but a hole in its middle leaves no place
// for the sphere: the test ends with its alert instead of drawing forever.
TEST(QuadratTests, NoRoomForTheSphereEndsTheTest) {
    testing::TempDir dir;
    const std::string path = dir.write(
        "holes.Int", "holes\nOne hole\nNumber of crystals:\t1\nTotal volume:\t1\n1 5 5 5 1 0 0\n");
    BoxSample s({0, 0, 0}, {10, 10, 10});
    s.Add({2, 2, 2}, 0.1);
    stringFile file(false, path);
    std::unique_ptr<HoleSet> holesOwner = ReadHoleSet(s.calc.context, 10, file);
    HoleSet& holes = *holesOwner;
    // rho = 3: a centre 3 from every side lies within sqrt(12) of the middle,
    // less than 3 from the hole's surface.
    s.stats.totalVolume = 27 * kFourPi / 6;
    EXPECT_THROW(
        ComputeQuadrat(s.calc.context, QuadratOptionsFrom(s.prefs), s.stats, s.region, &holes),
        QuadratFailed);
    ASSERT_EQ(s.host.alerts.size(), 1u);
    EXPECT_EQ(s.host.alerts[0].title, "Quadrat Failed");
    EXPECT_NE(s.host.alerts[0].message.find("No place was found"), std::string::npos);
    EXPECT_EQ(s.stats.quadratDOF, 0);
}

TEST(QuadratTests, RandomPointTestNeedsAReachableCrystal) {
    struct Case {
        const char* name;
        bool withCrystal;
        const char* messagePart;
    };
    const Case cases[] = {{"no crystal", false, "It holds no crystals"},
                          {"crystal far outside", true, "nearer to a crystal centre"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxSample s({0, 0, 0}, {1, 1, 1});
        if (c.withCrystal) s.Add({50, 50, 50}, 0.1);
        s.stats.intensity = 1;
        try {
            ComputeRandomPt(s.calc.context, RandomPointOptionsFrom(s.prefs), s.stats, s.region,
                            nullptr);
            ADD_FAILURE() << "no error";
        } catch (const MessageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace korvale
