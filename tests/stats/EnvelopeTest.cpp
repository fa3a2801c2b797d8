/*
 * Tests the envelope statistics in three layers: summaries over sets of simulated values, the
 * placing of random crystals, and whole runs that join the two. The summary tests fill
 * EnvelopeData, by hand or through ExtractEnvData, with values whose limits, mean and deviation
 * are known beforehand. The placement tests pass an Engine's context, a prism region and a list of
 * radii to the simulation functions, then inspect the crystals, the errors thrown and what the
 * recording host noted. Runs and distances are numbered from 1. Preferences must be set before the
 * call that reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/EnvelopeData.h"
#include "stats/RandomSimulation.h"
#include "stats/Stats.h"
#include "stats/VolumeFraction.h"
#include "support/DriverRun.h"
#include "support/PointClouds.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

// ---- Summaries ----------------------------------------------------------

struct LimitCase {
    // The expected rank is k = trunc(runs * (100 - confidence) / 200): the percentage left out is
    // split between the two ends. 100 runs at 96 give 100 * 4 / 200 = 2; 7 runs at 50 give 1.75,
    // cut to 1.
    short runs, confidence;
    int k;  // the rank of the limits; 0 means the extremes
};

class ConfidenceLimits : public ::testing::TestWithParam<LimitCase> {};

// Stores one shuffled list as a curve point and as a scalar, then compares the limits with the
// same list sorted here, so the expected values do not depend on how GetMinAndMax finds its ranks.
TEST_P(ConfidenceLimits, AreTheKthSmallestAndLargest) {
    const LimitCase c = GetParam();
    EnvelopeData data(c.runs, 3);
    std::vector<double> values(static_cast<std::size_t>(c.runs));
    std::iota(values.begin(), values.end(), -20.0);
    // For 100 runs the values are -20 to 79, and the middle one, 30, becomes a second -20. The 2nd
    // smallest is then -20 again, while a search that skipped duplicates would give -19. With a
    // single run this changes nothing.
    values[values.size() / 2] = values.front();  // a tie among the smallest
    // The seed depends only on the case, so a failing case can be repeated with the same order of
    // values.
    std::mt19937 gen(c.runs + c.confidence);
    std::shuffle(values.begin(), values.end(), gen);
    for (int run = 1; run <= c.runs; ++run) {
        data.sets[static_cast<std::size_t>(run)].curves[kCurvePCFgd][2] =
            values[static_cast<std::size_t>(run - 1)];
        // The scalar gets twice the curve's value, so a summary that read the curve instead would
        // miss the expected limits. The scalars array starts at the first scalar slot, hence the
        // subtraction.
        data.sets[static_cast<std::size_t>(run)]
            .scalars[OneSet::kQuadratMean - OneSet::kFirstScalarSlot] =
            2 * values[static_cast<std::size_t>(run - 1)];
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // k = 0 and k = 1 both lead to index 0, the extremes. For 100 runs, k = 2 gives indices 1 and
    // 98, and k = 50 gives the two middle neighbours, 49 and 50.
    const std::size_t lowIdx = c.k >= 1 ? static_cast<std::size_t>(c.k - 1) : 0;
    const std::size_t highIdx = sorted.size() - 1 - lowIdx;

    double lower = 0, upper = 0;
    data.GetMinAndMax(2, kCurvePCFgd, c.confidence, lower, upper);
    EXPECT_EQ(lower, sorted[lowIdx]);
    EXPECT_EQ(upper, sorted[highIdx]);
    // A scalar has no distance, so 0 is passed where a curve takes its distance index.
    data.GetMinAndMax(0, OneSet::kQuadratMean, c.confidence, lower, upper);
    EXPECT_EQ(lower, 2 * sorted[lowIdx]);
    EXPECT_EQ(upper, 2 * sorted[highIdx]);
}

INSTANTIATE_TEST_SUITE_P(Runs, ConfidenceLimits,
                         ::testing::Values(LimitCase{100, 96, 2},  // the default: 2nd of 100
                                           LimitCase{100, 99, 0},  // k = 0: minimum and maximum
                                           LimitCase{100, 90, 5},  // exactly 5, not 4.999...
                                           LimitCase{100, 95, 2},  // 2.5 truncated
                                           LimitCase{100, 80, 10}, LimitCase{100, 0, 50},
                                           LimitCase{7, 50, 1}, LimitCase{10, 96, 0},
                                           LimitCase{1, 96, 0}));

TEST(EnvelopeSummaries, MeanAndSampleStandardDeviation) {
    // The sum is 40, so the mean is 5. The squared deviations 9, 1, 1, 1, 0, 0, 4 and 16 add up to
    // 32, which the sample formula divides by 8 - 1 = 7.
    const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
    EnvelopeData data(8, 1);
    for (int run = 1; run <= 8; ++run) {
        data.sets[static_cast<std::size_t>(run)].curves[kCurveMCF3][1] = values[run - 1];
        // Adding 1 moves the mean to 6 but leaves the deviation alone, so the two reads below
        // differ only in the mean.
        data.sets[static_cast<std::size_t>(run)].scalars[0] = values[run - 1] + 1;
    }
    double mean = 0, sd = 0;
    data.GetMeanAndSD(1, kCurveMCF3, mean, sd);
    EXPECT_DOUBLE_EQ(mean, 5);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(32.0 / 7.0));
    data.GetMeanAndSD(0, OneSet::kOrderingIndex, mean, sd);
    EXPECT_DOUBLE_EQ(mean, 6);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(32.0 / 7.0));
}

TEST(EnvelopeSummaries, FreshSetsAreZeroExceptTheSmallestSeparation) {
    EnvelopeData data(3, 4);
    // There is one set more than there are runs, which lets a run number starting at 1 index the
    // sets directly.
    ASSERT_EQ(data.sets.size(), 4u);
    for (int run = 1; run <= 3; ++run)
        for (int slot = 0; slot < OneSet::kNumSlots; ++slot)
            for (int i = 1; i <= 4; ++i)
                EXPECT_EQ(data.GetVal(run, slot, i),
                          slot == OneSet::kMinSeparation ? 3.4028234663852886e+38 : 0);
}

// Every scalar gets a value of its own, so a wrong slot shows.
Stats SimulationRecord(short n) {
    // The scalars take the values 8 to 16 because ExtractCopiesEverySlot expects each one to equal
    // its slot number. A slot that is added or moved must be changed here and in LinearRuns as
    // well.
    Stats sim(false);
    sim.SetCFParams(n, false);
    sim.orderingIndex = 8;
    sim.isolationIndex = 9;
    sim.quadratMean = 10;
    sim.randomPtMean = 11;
    sim.avramiRatio = 12;
    sim.minSeparation = 13;
    sim.meanSeparation = 14;
    sim.meanNNRadius = 15;
    sim.meanExtVol = 16;
    // Curve 2 at distance 3 holds 203. The values stay distinct as long as n is below 100, so a
    // swapped curve or a shifted distance shows.
    for (int k = 0; k < kNumCurves; ++k)
        for (int i = 1; i <= n; ++i) sim.Curve(k)[static_cast<std::size_t>(i)] = 100 * k + i;
    return sim;
}

TEST(EnvelopeSummaries, ExtractCopiesEverySlot) {
    Stats sim = SimulationRecord(3);
    EnvelopeData data(1, 3);
    ExtractEnvData(sim, data.sets[1]);
    for (int slot = OneSet::kFirstScalarSlot; slot < OneSet::kNumSlots; ++slot)
        EXPECT_EQ(data.GetVal(1, slot, 0), slot);
    for (int k = 0; k < kNumCurves; ++k)
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(data.GetVal(1, k, i), 100 * k + i);
}

// A calculator with its own host and default preferences. Members are destroyed in reverse order,
// so calc goes before the host and preferences whose addresses it was given. Reseeding in the
// constructor makes two engines with equal preferences start alike, which the repeat check in the
// placement test relies on.
struct Engine {
    RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    std::unique_ptr<Calculator> calc;
    Engine() {
        calc = std::make_unique<Calculator>(&host, &prefs);
        calc->ReseedGenerators();
    }
};

// Runs whose values are the run number times the slot (plus the distance
// index for curves): the limits and means are then known in closed form.
EnvelopeData LinearRuns(short runs, short n) {
    // SimulationRecord serves only to size the record here, as the loop overwrites its scalars and
    // curve points. Run 2 gets 2 * 10 = 20 for quadratMean, and 2 * 1 + 3 = 5 for curve 0 at
    // distance 3.
    EnvelopeData data(runs, n);
    for (int run = 1; run <= runs; ++run) {
        Stats sim = SimulationRecord(n);
        sim.orderingIndex = run * 8.0;
        sim.isolationIndex = run * 9.0;
        sim.quadratMean = run * 10.0;
        sim.randomPtMean = run * 11.0;
        sim.avramiRatio = run * 12.0;
        sim.minSeparation = run * 13.0;
        sim.meanSeparation = run * 14.0;
        sim.meanNNRadius = run * 15.0;
        sim.meanExtVol = run * 16.0;
        for (int k = 0; k < kNumCurves; ++k)
            for (int i = 1; i <= n; ++i)
                sim.Curve(k)[static_cast<std::size_t>(i)] = run * (k + 1.0) + i;
        ExtractEnvData(sim, data.sets[static_cast<std::size_t>(run)]);
    }
    return data;
}

// The same 100 runs are evaluated twice, once with the flag false for limits and once with it true
// for mean and deviation. In each mode the fields of the other one are compared with a default
// EnvBlock, so a stray write shows.
TEST(EnvelopeSummaries, EvaluateFillsOnlyTheSelectedMode) {
    const short runs = 100, n = 3;
    const EnvelopeData data = LinearRuns(runs, n);
    const EnvBlock cleared;
    {
        Engine e;
        Stats measured(true);
        measured.SetCFParams(n, false);
        // 100 runs at 96 percent give rank 2. Values grow with the run number in each slot, so the
        // limits come from runs 2 and 99.
        EvaluateCFStats(e.calc->context, measured, data, false, 96);
        // 2nd smallest run is run 2, 2nd largest run 99.
        const EnvBlock* blocks[] = {
            &measured.orderingEnv,   &measured.isolationEnv,   &measured.quadratEnv,
            &measured.randomPtEnv,   &measured.avramiRatioEnv, &measured.minSeparationEnv,
            &measured.separationEnv, &measured.nnRadiusEnv,    &measured.extVolEnv};
        // The blocks are listed in slot order, starting at slot 8, so block s was filled with run
        // * (s + 8). For quadratEnv, s = 2 and the limits are 20 and 990. Reordering the list
        // breaks this match.
        for (int s = 0; s < 9; ++s) {
            EXPECT_EQ(blocks[s]->envMin, 2.0 * (s + 8)) << s;
            EXPECT_EQ(blocks[s]->envMax, 99.0 * (s + 8)) << s;
            EXPECT_EQ(blocks[s]->envMean, cleared.envMean);
            EXPECT_EQ(blocks[s]->envSD, cleared.envSD);
        }
        for (int k = 0; k < kNumCurves; ++k)
            for (int i = 1; i <= n; ++i) {
                // The distance index is added once and not multiplied by the run: curve 0 at
                // distance 3 has limits 2 + 3 = 5 and 99 + 3 = 102.
                EXPECT_EQ(
                    measured.envMinArrays[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)],
                    2 * (k + 1.0) + i);
                EXPECT_EQ(
                    measured.envMaxArrays[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)],
                    99 * (k + 1.0) + i);
            }
        EXPECT_EQ(e.host.setups.back().progMessage,
                  "Measuring confidence interval from envelope simulations...");
    }
    {
        // A new engine and a new Stats keep the limits written by the first evaluation out of the
        // checks on this one.
        Engine e;
        Stats measured(true);
        measured.SetCFParams(n, true);
        EvaluateCFStats(e.calc->context, measured, data, true, 96);
        // Runs 1 .. 100 times a: mean 50.5 a, SD a sqrt(100 * 101 / 12).
        const double sdOfRuns = std::sqrt(100.0 * 101.0 / 12.0);
        // For quadratMean the factor a is 10: the mean is 505 and the deviation about 10 * 29.01 =
        // 290.1.
        EXPECT_DOUBLE_EQ(measured.quadratEnv.envMean, 50.5 * 10);
        EXPECT_NEAR(measured.quadratEnv.envSD, 10 * sdOfRuns, 1e-9);
        EXPECT_EQ(measured.quadratEnv.envMin, cleared.envMin);
        EXPECT_EQ(measured.quadratEnv.envMax, cleared.envMax);
        // The factor of a curve is its index plus 1, here 1 for kCurveL and 7 for kCurveMCFgd. The
        // added distance shifts the mean by 2 but drops out of the deviation.
        EXPECT_DOUBLE_EQ(measured.envMeanArrays[kCurveL][2], 50.5 * 1 + 2);
        EXPECT_NEAR(measured.envSDArrays[kCurveMCFgd][3], 7 * sdOfRuns, 1e-9);
        EXPECT_EQ(e.host.setups.back().progMessage,
                  "Measuring mean and standard deviation of envelopes...");
    }
}

// ---- Random simulations -------------------------------------------------

std::unique_ptr<BoundingBox> PrismRegion(Point3DFloat lo, Point3DFloat hi) {
    // Builds a box from two opposite corners: (0, 0, 0) and (3, 3, 3) give the centre (1.5, 1.5,
    // 1.5) and edges of 3. The shape is switched to RectPrism before its dimensions are set, and
    // the crystal array is created here because the simulations place their crystals in it.
    auto region = std::make_unique<BoundingBox>();
    region->become<RectPrism>();
    region->center = (lo + hi) / 2;
    region->as<RectPrism>().dimensions = hi - lo;
    region->crystals = std::make_unique<CrystalArray>(600);
    region->crystals->growthType = 1;
    return region;
}

std::vector<double> Radii(int n, double largest) {
    std::vector<double> r;
    for (int i = 0; i < n; ++i) r.push_back(largest * (1 - 0.6 * i / n));
    return r;
}

TEST(RandomSimulation, PlacesEveryRadiusInsideThePrimitiveAndOutsideHoles) {
    Engine e;
    TempDir dir;
    // The single hole sits in the middle of the region with radius 1. It takes about 4.19 of the
    // volume of 27, so if holes were ignored, around 12 of 80 random centres would be expected to
    // land in it.
    const std::string holesPath = dir.write(
        "holes.Int",
        "holes\nhole set\nNumber of crystals:\t1\nTotal volume:\t27\n1\t1.5\t1.5\t1.5\t1\t0\t0\n");
    stringFile holesFile(false, holesPath);
    std::unique_ptr<HoleSet> holesOwner = ReadHoleSet(e.calc->context, 100, holesFile);
    HoleSet& holes = *holesOwner;
    auto region = PrismRegion({0, 0, 0}, {3, 3, 3});
    const std::vector<double> radii = Radii(80, 0.2);

    MakeRandomSimulation(e.calc->context, PlacementOptionsFrom(e.calc->context.prefs), *region,
                         radii, true, 0.05, &holes, 1.0);

    const CrystalArray& xls = *region->crystals;
    ASSERT_EQ(xls.size(), radii.size());
    EXPECT_TRUE(xls.VerifyList());
    EXPECT_EQ(xls.xList.size(), radii.size());
    for (std::size_t i = 0; i < xls.size(); ++i) {
        // Comparing by index also requires that the crystals are stored in the order of the radii
        // passed in.
        EXPECT_EQ(xls.xls[i].r, radii[i]);
        EXPECT_TRUE(region->PointInBox(xls.xls[i].center, 0));
        EXPECT_FALSE(holes.PointInHole(xls.xls[i].center));
    }

    // The same seed gives the same arrangement.
    Engine again;
    // The holes are read again through the second engine's context, so the repeat shares neither
    // engine nor hole set with the first arrangement.
    stringFile holesFile2(false, holesPath);
    std::unique_ptr<HoleSet> holes2Owner = ReadHoleSet(again.calc->context, 100, holesFile2);
    HoleSet& holes2 = *holes2Owner;
    auto region2 = PrismRegion({0, 0, 0}, {3, 3, 3});
    MakeRandomSimulation(again.calc->context, PlacementOptionsFrom(again.calc->context.prefs),
                         *region2, radii, true, 0.05, &holes2, 1.0);
    for (std::size_t i = 0; i < xls.size(); ++i) {
        // Exact equality is intended: the same generator sequence must lead to the same
        // coordinates, not merely close ones.
        EXPECT_EQ(region2->crystals->xls[i].center.x, xls.xls[i].center.x);
        EXPECT_EQ(region2->crystals->xls[i].center.z, xls.xls[i].center.z);
    }
}

TEST(RandomSimulation, AStopRequestEndsPlacement) {
    Engine e;
    e.host.stopAfterChecks = 3;
    auto region = PrismRegion({0, 0, 0}, {3, 3, 3});
    try {
        MakeRandomSimulation(e.calc->context, PlacementOptionsFrom(e.calc->context.prefs), *region,
                             Radii(10, 0.1), true, 0.05, nullptr, 1.0);
        // FAIL records the failure and returns from the test, so the catch below does not hide it.
        // An exception of another type is not caught here and fails the test too.
        FAIL() << "no stop";
    } catch (const StopRequested&) {
    }
}

// The whole title is compared, since "Bad Simulation" is also the end of "Really Bad Simulation"
// and a substring search would count both.
int CountAlerts(const RecordingHost& host, const std::string& title) {
    return static_cast<int>(
        std::count_if(host.alerts.begin(), host.alerts.end(),
                      [&](const RecordingHost::Alert& a) { return a.title == title; }));
}

// FirstSimulation uses this to count the arrangements tried, through the progress message set up
// for each attempt.
int CountSetups(const RecordingHost& host, const std::string& message) {
    return static_cast<int>(
        std::count_if(host.setups.begin(), host.setups.end(),
                      [&](const RecordingHost::Setup& s) { return s.progMessage == message; }));
}

// A crystal of radius 5 in a unit cube leaves no room for a second one of
// radius 0.1 (one would lie inside the other): every arrangement fails.
struct ImpossibleCase {
    // Selects the diffusion rule, under which failures are first retried with a relaxed limit and
    // no alert.
    bool makeDCEnv;
    std::vector<int> answers;  // button indices the host gives to the alerts
    int reallyBadAlerts;       // alerts posted before the run ends
    int simulations;           // arrangements tried
    int badAlerts;             // "Bad Simulation" alerts
};

// Two answers are queued per failure: 0 for the "Bad Simulation" alert, then 0 or 1 in turn for
// the "Really Bad Simulation" alert. Three failures give 0, 0, 0, 1, 0, 0, so the second alert
// never gets the same answer twice running.
std::vector<int> AlternatingAnswers(int failures) {
    std::vector<int> answers;
    for (int i = 0; i < failures; ++i) answers.insert(answers.end(), {0, i % 2});
    return answers;
}

class FirstSimulation : public ::testing::TestWithParam<ImpossibleCase> {};

// Runs a placement that cannot succeed and checks that it stops with the expected error after the
// expected number of attempts and alerts. The counts matter as much as the error, because they
// tell the three ways of giving up apart.
TEST_P(FirstSimulation, EndsWithTheReallyBadAlertAsAnError) {
    const ImpossibleCase c = GetParam();
    Engine e;
    // These preferences are set before PlacementOptionsFrom builds the placement options from
    // them.
    e.prefs.makeDCEnv = c.makeDCEnv;
    e.prefs.observabilityFilter = false;
    for (int a : c.answers) e.host.answers.push_back(a);
    auto region = PrismRegion({0, 0, 0}, {1, 1, 1});
    // With the diffusion rule the spacing limit F^(-1/3) |dr| beta stays
    // above the cube's diagonal even after 59 relaxations at F = 1e-12.
    const std::vector<double> radii =
        c.makeDCEnv ? std::vector<double>{1.0, 0.1} : std::vector<double>{5.0, 0.1};
    try {
        MakeGoodRandomSimulation(e.calc->context, PlacementOptionsFrom(e.calc->context.prefs),
                                 *region, nullptr, radii, 1e-12, true);
        FAIL() << "the impossible simulation succeeded";
    } catch (const MessageError& err) {
        EXPECT_EQ(std::string(err.what()), kReallyBadSimulationText);
    }
    // The alerts are counted after the exception was caught, so they include those posted just
    // before the run gave up.
    EXPECT_EQ(CountAlerts(e.host, "Really Bad Simulation"), c.reallyBadAlerts);
    EXPECT_EQ(CountAlerts(e.host, "Bad Simulation"), c.badAlerts);
    EXPECT_EQ(CountSetups(e.host, "Making a randomized crystal array"), c.simulations);
    if (!c.makeDCEnv) {
        // Each failure posts "Bad Simulation" first, then "Really Bad Simulation".
        ASSERT_GE(e.host.alerts.size(), 2u);
        EXPECT_EQ(e.host.alerts[0].title, "Bad Simulation");
        EXPECT_EQ(e.host.alerts[0].message,
                  "Couldn't make IC Simulation for Envelope.  Do not quit - Will try again with "
                  "finer grain.");
        EXPECT_EQ(e.host.alerts[1].title, "Really Bad Simulation");
    }
}

// The expected counts use the limits' own constants and follow them when they change. The 59
// relaxed retries are written as a plain number and must be kept in step by hand.
INSTANTIATE_TEST_SUITE_P(
    Hosts, FirstSimulation,
    ::testing::Values(
        // A host that always answers alike: the limit of equal answers.
        ImpossibleCase{false,
                       {},
                       kReallyBadSameAnswerLimit,
                       kReallyBadSameAnswerLimit,
                       kReallyBadSameAnswerLimit},
        // Diffusion rule: 59 relaxed retries without alerts first.
        ImpossibleCase{true, {}, kReallyBadSameAnswerLimit, 59 + kReallyBadSameAnswerLimit, 0},
        // Answers to the Really Bad alert that keep changing (each follows a
        // "Bad Simulation" alert answered 0): the retry budget.
        ImpossibleCase{false, AlternatingAnswers(kReallyBadRetryBudget), kReallyBadRetryBudget,
                       kReallyBadRetryBudget, kReallyBadRetryBudget}));

// The spheres fill only about 0.026 of the box, not the 0.05 passed as the fraction, so matching
// would have changed the radii. With matchVF off they must come back exactly, and the returned
// mean is that of the input, about 0.141.
TEST(GoodSimulation, WithoutMatchingTheRadiiStayAsGiven) {
    Engine e;
    e.prefs.matchVF = false;
    auto region = PrismRegion({0, 0, 0}, {3, 3, 3});
    const std::vector<double> radii = Radii(50, 0.2);
    const double mean = std::accumulate(radii.begin(), radii.end(), 0.0) / radii.size();
    EXPECT_DOUBLE_EQ(
        MakeGoodRandomSimulation(e.calc->context, PlacementOptionsFrom(e.calc->context.prefs),
                                 *region, nullptr, radii, 0.05, true),
        mean);
    ASSERT_EQ(region->crystals->size(), radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i) EXPECT_EQ(region->crystals->xls[i].r, radii[i]);
    EXPECT_TRUE(e.host.alerts.empty());
}

// Matching a volume fraction four times the one the radii give: every
// radius is shifted by the same amount, the mean radius returned grows by
// it, and the arrangement's volume fraction ends near the target.
TEST(GoodSimulation, MatchingShiftsEveryRadiusAlike) {
    Engine e;
    e.prefs.matchVF = true;
    // The tolerance is a percentage of the target: with a target near 0.052, matching may stop
    // within about 0.005 of it.
    e.prefs.VFPercent = 10;
    e.prefs.observabilityFilter = false;
    auto region = PrismRegion({0, 0, 0}, {3, 3, 3});
    const std::vector<double> radii = Radii(60, 0.15);
    double vf0 = 0;
    // Adds up the sphere volumes, 4/3 pi r^3, without regard to overlap. Divided by the box volume
    // of 27 this gives about 0.013, so the target is about 0.052.
    for (double r : radii) vf0 += 4.1887902047863905 * r * r * r;
    vf0 /= 27;
    const double target = 4 * vf0;
    const double mean0 = std::accumulate(radii.begin(), radii.end(), 0.0) / radii.size();

    const double mean =
        MakeGoodRandomSimulation(e.calc->context, PlacementOptionsFrom(e.calc->context.prefs),
                                 *region, nullptr, radii, target, false);

    EXPECT_GT(mean, mean0);
    const CrystalArray& xls = *region->crystals;
    ASSERT_EQ(xls.size(), radii.size());
    // Each radius is compared with the shift of the mean. Scaling the radii by a common factor
    // could reach the same fraction but would move large radii further than small ones and fail
    // here.
    for (std::size_t i = 0; i < radii.size(); ++i)
        EXPECT_NEAR(xls.xls[i].r - radii[i], mean - mean0, 1e-12);
    // The first radius is the largest, as Radii descends and the shift is the same for all. The
    // allowed error is twice the matching tolerance because this is a new random estimate, not the
    // one that ended the matching.
    EXPECT_NEAR(GetVolumeFraction(e.calc->context, *region, xls.xls[0].r, 100000, nullptr), target,
                2 * 0.1 * target);
}

// With no tolerance at all a Monte Carlo fraction (a multiple of 1/1000)
// never equals a target between two multiples: the matching would step for
// ever and ends with an error instead.
TEST(GoodSimulation, MatchingThatCannotConvergeEndsWithAnError) {
    Engine e;
    e.prefs.matchVF = true;
    // A tolerance of 0 demands equality. With 1000 points the nearest fractions are 0.012 and
    // 0.013, and the target 0.0123456 lies between them.
    e.prefs.VFPercent = 0;
    e.prefs.MCReps = 1000;
    e.prefs.observabilityFilter = false;
    auto region = PrismRegion({0, 0, 0}, {3, 3, 3});
    try {
        MakeGoodRandomSimulation(e.calc->context, PlacementOptionsFrom(e.calc->context.prefs),
                                 *region, nullptr, Radii(10, 0.3), 0.0123456, false);
        FAIL() << "the matching ended";
    } catch (const MessageError& err) {
        // Only part of the message is compared, so the rest of its wording may vary.
        EXPECT_NE(std::string(err.what()).find("Couldn't match the volume fraction"),
                  std::string::npos);
    }
}

// ---- Whole envelope runs through the driver -------------------------------

// A stated-prism dataset of 60 crystals in a 3 cm cube.
std::string Dataset(unsigned seed, int count = 60) {
    // Centres lie between 0.1 and 2.9, inside the stated bounds, though a crystal with a radius up
    // to 0.15 can reach past a face. The header's count must equal the number of lines written
    // below it. The standard does not fix the distribution's exact output, so tests should compare
    // results with each other, not with stored numbers.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.1, 2.9), ur(0.05, 0.15);
    std::string text = "Envelope test dataset\nMeasured test crystals\nNumber of crystals:\t" +
                       std::to_string(count) + "\nTotal volume:\t27.0\nBounds:\t0\t0\t0\t3\t3\t3\n";
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + "\t" + std::to_string(u(gen)) + "\t" + std::to_string(u(gen)) +
                "\t" + std::to_string(u(gen)) + "\t" + std::to_string(ur(gen)) + "\t0\t" +
                std::to_string(i) + "\n";
    return text;
}

// Extends the shared driver fixture of the same name and hides it within this namespace. The
// progress messages checked below contain "/4", so they depend on the number of runs set here.
struct DriverRun : testing::DriverRun {
    DriverRun() {
        prefs.numEnvelopeRuns = 4;
        prefs.MCReps = 1000;
    }
};

// Compares whole result texts: equal for a repeated seed, even with another dataset analysed in
// between, and different for a new seed.
TEST(EnvelopeRun, ResultsAreReproducibleForASeed) {
    DriverRun run;
    const std::string a = run.dir.write("a.Int", Dataset(1));
    const std::string b = run.dir.write("b.Int", Dataset(2, 45));
    ASSERT_TRUE(run.Analyse({a}));
    const std::string first = DriverRun::Results(a);
    // Makes sure there is a results table, as two empty texts would also compare equal.
    ASSERT_NE(first.find("hDistance(cm)"), std::string::npos);

    // Again, after another dataset in the same run: the same bytes.
    ASSERT_TRUE(run.Analyse({b, a}));
    EXPECT_EQ(DriverRun::Results(a), first);

    // Another seed gives other simulations.
    run.prefs.seed += 1;
    ASSERT_TRUE(run.Analyse({a}));
    EXPECT_NE(DriverRun::Results(a), first);

    // The progress shows the simulation number and the time to completion.
    const auto& env = run.host.envMessages;
    // The first message is matched whole. The last one is matched only by its beginning, because
    // the time that follows differs between runs.
    EXPECT_NE(std::find(env.begin(), env.end(), "Env. simulation #1/4"), env.end());
    bool etc = false;
    for (const std::string& m : env) etc = etc || m.rfind("Env. simulation #4/4. (ETC:", 0) == 0;
    EXPECT_TRUE(etc);
    EXPECT_TRUE(run.host.alerts.empty());
}

TEST(EnvelopeRun, SummariesBracketTheSimulations) {
    Engine e;
    e.prefs.numEnvelopeRuns = 6;
    e.prefs.MCReps = 1000;
    auto region = PrismRegion({0, 0, 0}, {3, 3, 3});
    fixtures::AddCubeCrystals(*region->crystals, 60, 5);
    Stats stats(true);
    // The measured statistics are calculated first, and the envelope step then adds its summaries
    // to the same Stats object.
    e.calc->AdaptToPrimitiveBox(&stats, region.get());
    e.calc->calcStats(&stats, region.get(), nullptr);
    e.calc->DoEnvelopeSimulations(region.get(), &stats, nullptr);

    // The dataset keeps its crystals; k = trunc(6 * 4 / 200) = 0, so the
    // limits are the extremes of the six runs.
    EXPECT_EQ(region->crystals->size(), 60u);
    EXPECT_GT(stats.separationEnv.envMin, 0);
    EXPECT_LE(stats.separationEnv.envMin, stats.separationEnv.envMax);
    EXPECT_LE(stats.extVolEnv.envMin, stats.extVolEnv.envMax);
    // Without at least one distance the loop below would check nothing and still pass.
    ASSERT_GT(stats.numTestDistances, 0);
    for (int i = 1; i <= stats.numTestDistances; ++i)
        EXPECT_LE(stats.envMinArrays[kCurvePCF][static_cast<std::size_t>(i)],
                  stats.envMaxArrays[kCurvePCF][static_cast<std::size_t>(i)]);
    const auto first =
        std::find_if(e.host.setups.begin(), e.host.setups.end(), [](const RecordingHost::Setup& s) {
            return s.progMessage == "Making and reducing IC simulations...";
        });
    ASSERT_NE(first, e.host.setups.end());
    EXPECT_EQ(first->envMessage, "Preparing for Envelopes");
    EXPECT_EQ(first->title, "Calculating Envelope Simulations");
    // The progress maximum equals the number of envelope runs.
    EXPECT_EQ(first->max, 6);
}

// Follows a simulation file all the way round: written beside the dataset as rock_Sim_1.Int and
// rock_Sim_2.Int, read back as a region, then analysed like a measured dataset.
TEST(EnvelopeRun, SimulationFilesAreWrittenAndReadableAgain) {
    DriverRun run;
    run.host.wantSimulationFiles = true;
    run.prefs.numEnvelopeRuns = 2;
    const std::string a = run.dir.write("rock.Int", Dataset(3));
    ASSERT_TRUE(run.Analyse({a}));
    for (int i = 1; i <= 2; ++i) {
        const std::string sim = run.dir.file("rock_Sim_" + std::to_string(i) + ".Int");
        ASSERT_TRUE(std::filesystem::exists(sim)) << sim;
        const std::string text = TempDir::read(sim);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The mean radius that follows it is left out of the comparison.
        EXPECT_EQ(text.rfind("Korvale version 1.0 || Envelope output; Run number " +
                                 std::to_string(i) + "; Original mean radius=",
                             0),
                  0u);
        EXPECT_NE(text.find("\nEnvelope Simulation Integrate File\n"), std::string::npos);
    }
    // A simulation file is a dataset like any other: it reads back with its
    // crystals inside its bounds, and analyses without any alert.
    stringFile file(false, run.dir.file("rock_Sim_1.Int"));
    Engine e;
    BoundingBox back = ReadRegion(e.calc->context, file);
    EXPECT_EQ(back.crystals->size(), 60u);
    EXPECT_EQ(back.crystals->boundsKind, 1);
    // Forgets alerts from the first analysis, so the final check covers only the second. Envelope
    // runs and simulation files are switched off for it as well.
    run.host.alerts.clear();
    run.prefs.numEnvelopeRuns = 0;
    run.host.wantSimulationFiles = false;
    EXPECT_TRUE(run.Analyse({run.dir.file("rock_Sim_1.Int")}));
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(run.host.alerts.empty())
        << run.host.alerts.front().title << ": " << run.host.alerts.front().message;
}

}  // namespace
}  // namespace korvale
