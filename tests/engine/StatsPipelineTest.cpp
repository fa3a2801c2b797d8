// The statistics stage list: the test distances it chooses, and a
// simulation reduced in its parts (nearest neighbours last) getting the
// same figures as one reduced by the whole list in order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/RunContext.h"
#include "core/SettingCodes.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/PrimitiveFitting.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/DistanceFunctions.h"
#include "stats/EnvelopeData.h"
#include "stats/EnvelopeSimulations.h"
#include "stats/Stats.h"
#include "stats/StatsPipeline.h"
#include "support/PointClouds.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

TEST(ChooseTestDistances, StepAndCount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        TestDistanceOptions options;
        double intensity, meanSeparation;
        std::int16_t count;
        double step;
    };
    TestDistanceOptions fixed;
    fixed.specified = true;
    fixed.interval = 0.5;
    fixed.nearestNeighbourDistances = 3;
    TestDistanceOptions kernel;
    kernel.epanechnikovC = 0.5;
    kernel.overlapPercent = 50;
    kernel.nearestNeighbourDistances = 2;
    const Row rows[] = {
        {"a fixed interval", fixed, 8, 1, 7, 0.5},
        // step = 2 * 0.5 / cbrt(8) * (1 - 0.5) = 0.25; floor(2 * 1 / 0.25) = 8
        {"the kernel's width less the overlap", kernel, 8, 1, 9, 0.25},
        {"a separation that is no number", fixed, 8, nan, 0, 0.5},
        {"a negative separation", fixed, 8, -1, 0, 0.5},
        {"more than a record holds", fixed, 8, 1e9, 32766, 0.5},
    };
    for (const Row& r : rows) {
        const TestDistances t = ChooseTestDistances(r.options, r.intensity, r.meanSeparation);
        EXPECT_EQ(t.count, r.count) << r.what;
        EXPECT_DOUBLE_EQ(t.step, r.step) << r.what;
    }
}

// A prism of 60 crystals with every statistic asked for (G, F and J too) but
// the quadrat test (the cube is too small for its spheres).
struct Sample {
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    std::unique_ptr<Calculator> calc;

    Sample() {
        prefs.MCReps = 500;
        prefs.doQuadrat = false;
        prefs.doOthers = true;
        prefs.doRandomPt = true;
        prefs.doLMcfPcf = true;
        calc = std::make_unique<Calculator>(&host, &prefs);
        calc->distanceFunctions = true;
    }

    std::unique_ptr<BoundingBox> Region() const {
        auto region = std::make_unique<BoundingBox>();
        region->become<RectPrism>();
        region->center = Point3DFloat{1.5, 1.5, 1.5};
        region->as<RectPrism>().dimensions = Point3DFloat{3, 3, 3};
        region->crystals = std::make_unique<CrystalArray>(100);
        region->crystals->growthType = 1;
        fixtures::AddCubeCrystals(*region->crystals, 60, 5);
        return region;
    }
};

// The same values one by one (not-a-number matching not-a-number); `which`
// names the curve in a failure.
void ExpectSameValues(const std::vector<double>& a, const std::vector<double>& b, int which) {
    ASSERT_EQ(a.size(), b.size()) << which;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))) << which << " " << i;
}

// The figures of every stage and the correlation curves.
void ExpectSameFigures(const Stats& a, const Stats& b) {
    const struct {
        const char* name;
        double Stats::*figure;
    } figures[] = {
        {"intensity", &Stats::intensity},         {"meanSeparation", &Stats::meanSeparation},
        {"orderingIndex", &Stats::orderingIndex}, {"avramiRatio", &Stats::avramiRatio},
        {"randomPtMean", &Stats::randomPtMean},   {"randomPtSD", &Stats::randomPtSD},
        {"quadratMean", &Stats::quadratMean},     {"meanRadius", &Stats::meanRadius},
        {"meanActVol", &Stats::meanActVol}};
    for (const auto& f : figures) {
        const double x = a.*f.figure, y = b.*f.figure;
        EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << f.name << ": " << x << " " << y;
    }
    for (int c = 0; c < kNumCurves; ++c) ExpectSameValues(a.Curve(c), b.Curve(c), c);
}

TEST(StatsPipeline, SimulationInPartsMatchesTheWholeList) {
    Sample s;
    auto measuredRegion = s.Region();
    Stats measured(true);
    s.calc->ReseedGenerators();
    s.calc->AdaptToPrimitiveBox(&measured, measuredRegion.get());
    s.calc->calcStats(&measured, measuredRegion.get(), nullptr);
    ASSERT_GT(measured.numTestDistances, 0);

    ASSERT_TRUE(measured.distanceFunctions);
    ASSERT_FALSE(measured.distanceFunctions->r.empty());

    // Two simulation records over the measured crystals, with the measured
    // test distances and distance functions, from the same draws.
    auto reduced = [&](bool inParts) {
        auto region = s.Region();
        auto sim = std::make_unique<Stats>(false);
        s.calc->AdaptToPrimitiveBox(sim.get(), region.get());
        sim->SetCFParams(measured.numTestDistances, measured.useSigmas);
        sim->testDistances = measured.testDistances;
        sim->distanceFunctions = measured.distanceFunctions;
        s.calc->ReseedGenerators();
        if (inParts) {
            const StatsPipeline pipeline = s.calc->Pipeline();
            const StageData data{s.calc->context, *sim, *region, nullptr};
            EXPECT_TRUE(pipeline.RunSingleScale(data, false));
            pipeline.RunPart(StagePart::kNoDraws, data);
            pipeline.RunPart(StagePart::kNeighbours, data);
            pipeline.RunPart(StagePart::kCorrelations, data);
            pipeline.RunPart(StagePart::kDistances, data);
        } else {
            s.calc->calcStats(sim.get(), region.get(), nullptr);
        }
        return sim;
    };
    const auto whole = reduced(false);
    const auto parts = reduced(true);
    ExpectSameFigures(*parts, *whole);
    EXPECT_GT(whole->meanSeparation, 0);
    // The simulations' G, F and J (of the measured pattern, on its grid) are
    // the measured estimates, whichever way the list ran.
    ASSERT_TRUE(whole->distanceCurves && parts->distanceCurves);
    for (int k = 0; k < kNumDistanceEstimates; ++k) {
        ExpectSameValues((*whole->distanceCurves)[k], measured.distanceFunctions->measured[k], k);
        ExpectSameValues((*parts->distanceCurves)[k], measured.distanceFunctions->measured[k], k);
    }
    EXPECT_TRUE(measured.distanceFunctions->simulations.empty());
}

// The hull of the hull example (its crystals inside it), as the driver fits it.
std::unique_ptr<BoundingBox> HullRegion(Calculator& calc) {
    stringFile file(false, std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int");
    auto region = std::make_unique<BoundingBox>(ReadRegion(calc.context, file));
    FindSampleRegion(calc.context, *region, nullptr, false);
    PrimitiveOptions primitive = PrimitiveOptionsFrom(*calc.prefs);
    primitive.sampleShape = kShapeSidesBox;
    FindBestPrimitive(calc.context, primitive, *region);
    return region;
}

// The stages read the settings only through the options the pipeline was
// made with: a context whose own settings differ in every count and
// tolerance (and in which stages are wanted) reduces the same pattern to the
// same figures. A hole and a hull scanned straightforwardly take the edge
// corrections' Monte Carlo estimates (guard volumes, translations).
TEST(StatsPipeline, StagesReadTheSettingsOnlyThroughTheirOptions) {
    Sample s;
    s.prefs.numCFOffsetVolPts = 40;
    PrefStruct other = s.prefs;
    other.MCReps = 37;
    other.RPNumReps = 3;
    other.RPNumPlacings = 2;
    other.quadratNumReps = 3;
    other.numCFOffsetVolPts = 11;
    other.impingementMaxErr = 90;
    other.impingementMeanErr = 90;
    other.doOthers = other.doRandomPt = other.doLMcfPcf = false;
    testing::RecordingHost otherHost;
    Calculator elsewhere(&otherHost, &other);
    const StatsPipeline pipeline = s.calc->Pipeline();

    HoleSet hole(1);
    Crystal sphere;
    sphere.center = {1.5, 1.5, 1.5};
    sphere.r = 0.6;
    hole.PushXl(sphere);
    hole.RebuildList();
    struct Case {
        const char* what;
        bool hull, withHole, straightforward;
    };
    const Case cases[] = {{"a prism", false, false, false},
                          {"a prism with a hole", false, true, false},
                          {"a hull, scanned straightforwardly", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reduced = [&](Calculator& calc) {
            auto region = c.hull ? HullRegion(*s.calc) : s.Region();
            auto stats = std::make_unique<Stats>(true);
            calc.ReseedGenerators();
            calc.context.straightforward = c.straightforward;
            calc.AdaptToPrimitiveBox(stats.get(), region.get());
            pipeline.RunAll({calc.context, *stats, *region, c.withHole ? &hole : nullptr});
            return stats;
        };
        const auto own = reduced(*s.calc);
        const auto moved = reduced(elsewhere);
        ASSERT_GT(own->numTestDistances, 0);
        EXPECT_EQ(moved->numTestDistances, own->numTestDistances);
        EXPECT_EQ(moved->volumeFractionMC, own->volumeFractionMC);
        ExpectSameFigures(*moved, *own);
        ASSERT_TRUE(own->distanceFunctions && moved->distanceFunctions);
        EXPECT_EQ(moved->distanceFunctions->r, own->distanceFunctions->r);
    }
}

// The envelope simulations make and summarise their runs by the pipeline's
// options, whatever the context they run in holds.
TEST(StatsPipeline, EnvelopesReadTheSettingsOnlyThroughTheirOptions) {
    Sample s;
    s.prefs.numEnvelopeRuns = 3;
    s.prefs.matchVF = true;
    s.prefs.VFPercent = 5;
    PrefStruct other = s.prefs;
    other.numEnvelopeRuns = 1;
    other.matchVF = false;
    other.VFPercent = 60;
    other.MCReps = 37;
    other.confidence = 50;
    other.crit1Factor = other.crit2Factor = 0;
    testing::RecordingHost otherHost;
    Calculator elsewhere(&otherHost, &other);
    const StatsPipeline pipeline = s.calc->Pipeline();

    auto simulated = [&](Calculator& calc) {
        auto region = s.Region();
        auto stats = std::make_unique<Stats>(true);
        calc.ReseedGenerators();
        calc.AdaptToPrimitiveBox(stats.get(), region.get());
        pipeline.RunAll({calc.context, *stats, *region, nullptr});
        DoEnvelopeSimulations(calc.context, *region, *stats, nullptr, pipeline,
                              [](const BoundingBox&, const Stats&, int, double) {});
        return stats;
    };
    const auto own = simulated(*s.calc);
    const auto moved = simulated(elsewhere);
    ASSERT_TRUE(own->envelopeRuns && moved->envelopeRuns);
    EXPECT_EQ(moved->envelopeRuns->sets.size(), own->envelopeRuns->sets.size());
    for (int c = 0; c < kNumCurves; ++c) {
        ExpectSameValues(moved->envMinArrays[c], own->envMinArrays[c], c);
        ExpectSameValues(moved->envMaxArrays[c], own->envMaxArrays[c], c);
        ExpectSameValues(moved->envMeanArrays[c], own->envMeanArrays[c], c);
    }
    EXPECT_EQ(moved->randomPtEnv.envMean, own->randomPtEnv.envMean);
    EXPECT_EQ(moved->separationEnv.envMax, own->separationEnv.envMax);
}

}  // namespace
}  // namespace korvale
