/*
 * Checks the figures computed for one sample against values worked out by hand. Sample bundles a
 * recording host, settings, a calculator and a region, and its helpers run the compute step and
 * then the store step that fills a Stats record. Random estimates are compared with exact volumes
 * within a tolerance, or repeated from a known seed, while moments, quantiles and cut volumes use
 * data small enough to check on paper. The estimates draw from the calculator context's generator,
 * so the order of calls decides which random points each one sees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"
#include "stats/VolumeFraction.h"
#include "support/RecordingHost.h"
#include "support/Spheres.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::kPiT;
using testing::Sphere;
using testing::Xl;

// An engine and a sample region: the rectangular prism [0, 2] x [0, 2] x
// [0, 4] unless a test reshapes it, with optional spherical holes.
struct Sample {
    testing::TempDir dir;
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    // Declared after host and prefs because it is given their addresses, and members are
    // initialized in declaration order. Tests change prefs afterwards and expect the engine to see
    // the change, as with the seed.
    Calculator calc{&host, &prefs};
    BoundingBox region;
    // Declared before holes, so it is destroyed after the set that was read from it.
    std::unique_ptr<stringFile> holesFile;
    std::unique_ptr<HoleSet> holes;

    Sample() {
        region.crystals = std::make_unique<CrystalArray>(600);
        region.become<RectPrism>();
        region.SetDimensions(2, 2, 4);
        // With dimensions 2, 2, 4 this centre puts one corner at the origin. Dimensions, centre
        // and extremes are set separately, so a test that reshapes the region must change all
        // three consistently.
        region.center.point = {1, 1, 2};
        SetExtremes({0, 0, 0}, {2, 2, 4});
        calc.ReseedGenerators();
    }
    // Places each extreme at the middle of a face of the box from lo to hi: one coordinate comes
    // from a corner, the other two from the midpoint. For (0, 0, 0) and (2, 2, 4) the midpoint is
    // (1, 1, 2), so xMin is (0, 1, 2) and zMax is (1, 1, 4).
    void SetExtremes(const Point3DFloat& lo, const Point3DFloat& hi) {
        const Point3DFloat mid = (lo + hi) / 2;
        region.xMin.point = {lo.x, mid.y, mid.z};
        region.xMax.point = {hi.x, mid.y, mid.z};
        region.yMin.point = {mid.x, lo.y, mid.z};
        region.yMax.point = {mid.x, hi.y, mid.z};
        region.zMin.point = {mid.x, mid.y, lo.z};
        region.zMax.point = {mid.x, mid.y, hi.z};
    }
    void Add(const std::vector<Crystal>& crystals) {
        for (const Crystal& c : crystals) region.crystals->PushXl(c);
        // The volume fraction estimate checks the list against the array and throws on a mismatch,
        // so the list is rebuilt once all crystals are in.
        region.crystals->RebuildList();
    }
    CrystalArray& xls() { return *region.crystals; }
    // The first figures of `stats` as the stage list stores them.
    void Initial(Stats& stats, const HoleSet* in) {
        // The basis is read from the record before any figure is stored in it, so a simulation
        // record needs its numXlsUsed set by the caller first.
        const IntensityBasis basis{
            stats.isMeasured, CountsOwnIntensity(calc.context, stats, region), stats.numXlsUsed};
        StoreInitialFigures(
            InitialFiguresOf(calc.context, InitialOptionsFrom(prefs), region, in, basis), stats);
    }
    void Volumes(Stats& stats) {
        // Needs stats.growthType set beforehand, since it decides how the actual volume is found.
        // The results also land in the crystals' own vext and vact, which the tests read.
        StoreCrystalVolumes(CrystalVolumesOf(calc.context, xls(), stats.growthType), xls(), stats);
    }
    // Holes given as (x, y, z, r), read from an Integrate file.
    void AddHoles(const std::vector<Crystal>& spheres) {
        // Three header lines and a total volume come first, then one tab-separated row per hole.
        // std::to_string writes six decimals, so a radius of 0.4 goes into the file as 0.400000.
        std::string text = "Holes\nTest holes\nNumber of crystals:\t" +
                           std::to_string(spheres.size()) + "\nTotal volume:\t1";
        int n = 1;
        for (const Crystal& h : spheres)
            text += "\n" + std::to_string(n++) + "\t" + std::to_string(h.center.x) + "\t" +
                    std::to_string(h.center.y) + "\t" + std::to_string(h.center.z) + "\t" +
                    std::to_string(h.r) + "\t0\t0";
        holesFile = std::make_unique<stringFile>(false, dir.write("holes.Int", text));
        holes = ReadHoleSet(calc.context, 100, *holesFile);
    }
};

// ---- Monte Carlo volume fraction ---------------------------------------

TEST(VolumeFraction, NearTheExactFractionAndReproduciblePerSeed) {
    Sample s;
    // Two unit spheres wholly inside the 16 cm^3 prism: exact fraction 2 V / 16.
    s.Add({Xl(1, 1, 1, 1), Xl(1, 1, 3, 1)});
    // The spheres touch at z = 2 without overlapping, so their volumes simply add: 2 * 4.18879 /
    // 16 = 0.5236. For 5000 points the standard error is sqrt(0.5236 * 0.4764 / 5000), about
    // 0.0071.
    const double exact = 2 * Sphere(1) / 16;
    const double first = GetVolumeFraction(s.calc.context, s.region, 1, 5000, nullptr);
    EXPECT_NEAR(first, exact, 0.03);  // about four standard errors
    // The first estimate moved the generator on. Going back to the seed must repeat the same
    // points, hence exact equality in the next check.
    s.calc.ReseedGenerators();
    EXPECT_EQ(GetVolumeFraction(s.calc.context, s.region, 1, 5000, nullptr), first);
    s.prefs.seed = 12345;
    s.calc.ReseedGenerators();
    EXPECT_NE(GetVolumeFraction(s.calc.context, s.region, 1, 5000, nullptr), first);

    // Asserted, not just expected, because back() on an empty vector is undefined.
    ASSERT_FALSE(s.host.setups.empty());
    const auto& setup = s.host.setups.back();
    EXPECT_EQ(setup.progMessage, "Determining volume fraction using monte carlo method.");
    EXPECT_EQ(setup.title, "Reducing");
    EXPECT_EQ(setup.min, 1);
    // One step per 20 points: 5000 / 20 = 250.
    EXPECT_EQ(setup.max, 250);
    EXPECT_TRUE(s.host.alerts.empty());
}

TEST(VolumeFraction, PointCountsAndTheSmallCountWarning) {
    // The rough count is a tenth of the full one, rounded down: 5019 gives 501.
    EXPECT_EQ(RoughVolumeFractionPoints(5000), 500);
    EXPECT_EQ(RoughVolumeFractionPoints(5019), 501);
    // The count given is the count drawn, whatever the context's settings say.
    struct Case {
        std::int32_t count;
        // The count divided by 20, rounded down, so 5010 still gives 250, 47 gives 2 and 10 gives
        // 0.
        double batches;  // the progress range's upper end
        bool warns;
    } cases[] = {
        {5000, 250, false}, {5010, 250, false}, {500, 25, false}, {47, 2, false}, {10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Sample s;
        s.Add({Xl(1, 1, 2, 1)});
        // Differs from every count in the table. Were the setting used in place of the argument,
        // the range would end at 37 / 20 = 1, which no case expects.
        s.prefs.MCReps = 37;
        const double f = GetVolumeFraction(s.calc.context, s.region, 1, c.count, nullptr);
        EXPECT_EQ(s.host.setups.back().max, c.batches);
        ASSERT_EQ(s.host.alerts.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_EQ(s.host.alerts[0].title, "Bad Monte Caro Value");
            EXPECT_EQ(s.host.alerts[0].message,
                      "The monte carlo repetitions should be a large number, at least 1000.  Your "
                      "value was too small to give good results.");
            // Ten single points: a multiple of 1/10.
            EXPECT_NEAR(f * 10, std::round(f * 10), 1e-12);
        }
    }
}

TEST(VolumeFraction, SkippingLeavesTheGeneratorWhereTheEstimateDoes) {
    // Simulations only make the estimate's draws: every later figure of a
    // run depends on the generator going on from the same state.
    struct Case {
        std::int32_t count;
        bool straightforward, withHole;
    } cases[] = {
        {5000, false, false}, {500, false, false}, {47, false, true},
        {5000, true, true},   {10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Both samples start from the same default seed with equal crystals and holes, so a
        // difference in generator state can only come from the two calls under comparison.
        Sample estimated, skipped;
        for (Sample* s : {&estimated, &skipped}) {
            s->Add({Xl(1, 1, 1, 1), Xl(1, 1, 3, 0.5)});
            // A point that falls in a hole is drawn again, so the number of draws depends on where
            // the points land. Skipping therefore has to take account of the holes too.
            if (c.withHole) s->AddHoles({Xl(1.5, 1.5, 3, 0.4)});
            s->calc.context.straightforward = c.straightforward;
        }
        GetVolumeFraction(estimated.calc.context, estimated.region, 1, c.count,
                          estimated.holes.get());
        SkipVolumeFraction(skipped.calc.context, skipped.region, c.count, skipped.holes.get());
        // An equal next number shows that both calls left the generator at the same place.
        EXPECT_EQ(skipped.calc.context.rng.Next(), estimated.calc.context.rng.Next());
        // The host must see the same number of progress setups and alerts either way; the count of
        // 10 covers the case with a warning.
        EXPECT_EQ(skipped.host.setups.size(), estimated.host.setups.size());
        EXPECT_EQ(skipped.host.alerts.size(), estimated.host.alerts.size());
    }
}

TEST(VolumeFraction, StaleListStopAndEmptyArray) {
    Sample stale;
    stale.Add({Xl(1, 1, 2, 1)});
    // Changes the array only, so the list still holds the old x of 1.
    stale.xls().xls[0].center.x = 1.5;  // moved without rebuilding the list
    try {
        GetVolumeFraction(stale.calc.context, stale.region, 1, 5000, nullptr);
        FAIL() << "expected a message";
    } catch (const MessageError& e) {
        EXPECT_STREQ(e.what(), "Unable to verify crystal list in GetVolumeFraction");
    }

    Sample stopped;
    stopped.Add({Xl(1, 1, 2, 1)});
    // A requested stop has to leave the estimate as an exception and not as a fraction from the
    // points drawn so far.
    stopped.host.stopAfterChecks = 3;
    try {
        GetVolumeFraction(stopped.calc.context, stopped.region, 1, 5000, nullptr);
        FAIL() << "expected the stop";
    } catch (const StopRequested&) {
    }

    // No crystal at all: nothing is covered (and nothing is read past the end).
    Sample empty;
    EXPECT_EQ(GetVolumeFraction(empty.calc.context, empty.region, 0, 5000, nullptr), 0.0);
}

TEST(VolumeFraction, PointsInHolesAreDrawnAgain) {
    Sample s;
    s.Add({Xl(1, 1, 1, 1)});
    // A hole over the upper half's middle: the fraction is taken over the
    // region less the hole, 4.18879 / (16 - 4.18879 / 8).
    s.AddHoles({Xl(1, 1, 3, 0.5)});
    // The hole spans z from 2.5 to 3.5 and the crystal ends at z = 2, so the crystal keeps its
    // whole volume: 4.18879 / 15.4764 = 0.2707.
    EXPECT_NEAR(GetVolumeFraction(s.calc.context, s.region, 1, 5000, s.holes.get()),
                Sphere(1) / (16 - Sphere(0.5)), 0.03);
}

// ---- Initial statistics ------------------------------------------------

TEST(InitialStats, PrismWithoutHoles) {
    Sample s;
    s.prefs.verbose = false;
    // The crystal at (5, 5, 5) lies outside the prism. It counts among the 4 crystals but not in
    // the intensity or the covered volume.
    s.Add({Xl(0.5, 0.5, 0.5, 0.2), Xl(1.5, 1.5, 3.5, 0.4), Xl(1, 1, 2, 0.3), Xl(5, 5, 5, 0.1)});
    s.xls().growthType = 10;
    Stats stats(true);
    s.Initial(stats, nullptr);
    EXPECT_EQ(stats.totalVolume, 16.0);
    // Twice the three face areas 2 * 2, 2 * 4 and 2 * 4, which is 40.
    EXPECT_EQ(stats.surfaceArea, 2 * (4 + 8 + 8.0));
    EXPECT_EQ(stats.surfaceToVolume, 40.0 / 16);
    EXPECT_EQ(stats.numCrystals, 4);
    EXPECT_EQ(stats.numXlsUsed, 4);
    EXPECT_EQ(stats.numSizedCrystals, 4);
    // Three centres lie in the prism.
    EXPECT_EQ(stats.intensity, 3.0 / 16);
    EXPECT_EQ(stats.maxRadius, 0.4);
    EXPECT_EQ(stats.growthType, 10);
    EXPECT_EQ(stats.xMin, 0.0);
    EXPECT_EQ(stats.xMax, 2.0);
    EXPECT_EQ(stats.yMax, 2.0);
    EXPECT_EQ(stats.zMin, 0.0);
    EXPECT_EQ(stats.zMax, 4.0);
    // The three inner spheres lie wholly in the prism and do not overlap: 4.18879 * (0.008 + 0.064
    // + 0.027) / 16 = 0.0259.
    const double exact = (Sphere(0.2) + Sphere(0.4) + Sphere(0.3)) / 16;
    EXPECT_NEAR(stats.volumeFractionMC, exact, 0.01);

    // A simulation record divides its crystal count by the region's volume.
    Stats sim(false);
    // Deliberately not the 4 crystals in the region, so the expected 8 / 16 shows that the
    // record's own count is used.
    sim.numXlsUsed = 8;
    s.Initial(sim, nullptr);
    EXPECT_EQ(sim.intensity, 8.0 / 16);
}

TEST(InitialStats, NegativeRadiiGiveAZeroLargestRadius) {
    Sample s;
    s.Add({Xl(1, 1, 1, -0.5), Xl(1, 1, 3, -0.2)});
    Stats stats(true);
    s.Initial(stats, nullptr);
    // The larger of the two radii is -0.2, but the figure does not go below 0, and such crystals
    // cover nothing in the estimate.
    EXPECT_EQ(stats.maxRadius, 0.0);
    EXPECT_EQ(stats.volumeFractionMC, 0.0);
}

TEST(InitialStats, HolesMakeTheVolumeAMonteCarloEstimate) {
    Sample s;
    s.prefs.MCReps = 20000;
    s.Add({Xl(0.5, 0.5, 0.5, 0.2), Xl(1.5, 1.5, 3.5, 0.2)});
    s.AddHoles({Xl(1, 1, 2, 0.8)});
    // 16 - 4.18879 * 0.512 = 13.855. Both crystal centres lie more than 0.8 from the hole's
    // centre, so both count towards the intensity of 2 / 13.855 = 0.144.
    const double swiss = 16 - Sphere(0.8);
    Stats stats(true);
    s.Initial(stats, s.holes.get());
    // With holes the two surface figures are not computed and hold -1 as a marker.
    EXPECT_EQ(stats.surfaceArea, -1.0);
    EXPECT_EQ(stats.surfaceToVolume, -1.0);
    EXPECT_NEAR(stats.totalVolume, swiss, 0.15);  // about four standard errors
    EXPECT_NEAR(stats.intensity, 2 / swiss, 0.02);
    // Goes on with the context's generator without reseeding, so the result is compared with the
    // exact volume and not with stats.totalVolume.
    EXPECT_NEAR(FindSwissVolume(s.calc.context.rng, s.prefs.MCReps, s.region, s.holes.get()), swiss,
                0.15);
}

TEST(InitialStats, CylinderWithoutExscribedCompanionSamplesItself) {
    Sample s;
    s.prefs.MCReps = 20000;
    s.region.become<Cylinder>();
    s.region.SetDimensions(1.0, 4.0);  // radius, height
    s.region.center.point = {0, 0, 0};
    // The cylinder is centred on the origin with its axis along z, so the extremes set for the
    // prism no longer fit and are replaced.
    s.SetExtremes({-1, -1, -2}, {1, 1, 2});
    // The inscribed companion is a copy of the region's own sides. No exscribed one is set, which
    // is the case under test.
    s.region.inscribedBox = std::make_unique<SideSet>(static_cast<const SideSet&>(s.region));
    // The last centre is sqrt(0.81 + 0.81) = 1.27 from the axis, beyond the radius of 1, though
    // inside the square around the cylinder.
    s.Add({Xl(0, 0, 1, 0.1), Xl(0.5, 0, -1, 0.1), Xl(0.9, 0.9, 0, 0.1)});  // the last is outside
    s.AddHoles({Xl(0, 0, 0, 0.5)});
    // 12.566 - 0.524 = 12.043, so two centres give an intensity of 0.166.
    const double volume = kPiT * 4 - Sphere(0.5);
    Stats stats(true);
    EXPECT_NEAR(FindIntensity(s.calc.context.rng, s.prefs.MCReps, true, 0, s.region, s.holes.get()),
                2 / volume, 0.01);
}

// ---- Volumes and moments -----------------------------------------------

TEST(Volumes, ExtendedAndCutVolumes) {
    Sample s;
    // Two unit spheres at d = 1: cut volume 4 pi / 3 - pi 0.25 2.5 / 3.
    s.Add({Xl(1, 1, 1, 1), Xl(1, 1, 2, 1)});
    Stats stats(true);
    stats.growthType = 1;
    s.Volumes(stats);
    for (const Crystal& xl : s.xls().xls) {
        EXPECT_NEAR(xl.vext, Sphere(1), 1e-12);
        // The spheres meet in the plane halfway between them, and each loses the cap beyond it.
        // The cap's height is 1 - 1 / 2 = 0.5, its volume pi * 0.5^2 * (3 - 0.5) / 3 = 0.6545,
        // which leaves 3.534.
        EXPECT_NEAR(xl.vact, Sphere(1) - kPiT * 0.25 * 2.5 / 3, 1e-12);
    }
    EXPECT_EQ(s.host.setups.back().progMessage, "Computing volumes...");

    // Diffusion growth: the actual volume is the extended one.
    Sample dc;
    dc.Add({Xl(1, 1, 1, 1), Xl(1, 1, 2, -1)});
    Stats dcStats(true);
    dcStats.growthType = 6;
    dc.Volumes(dcStats);
    for (const Crystal& xl : dc.xls().xls) {
        // The second crystal has radius -1: the extended volume uses the magnitude of the radius.
        EXPECT_NEAR(xl.vext, Sphere(1), 1e-12);
        EXPECT_EQ(xl.vact, xl.vext);
    }
}

TEST(RadiusStats, MomentsOfAHandfulOfCrystals) {
    Sample s;
    s.Add({Xl(0, 0, 0, 1), Xl(0, 0, 0, 2), Xl(0, 0, 0, -3), Xl(0, 0, 0, 4)});
    const double vext[] = {1, 2, 3, 6}, vact[] = {0.5, 1, 1.5, 1};
    // Volumes are set by hand, after Add has filled the array, so the moments are tested apart
    // from the volume computation.
    for (int i = 0; i < 4; ++i) {
        s.xls().xls[static_cast<std::size_t>(i)].vext = vext[i];
        s.xls().xls[static_cast<std::size_t>(i)].vact = vact[i];
    }
    Stats stats(true);
    stats.numCrystals = stats.numSizedCrystals = 4;
    stats.totalVolume = 8;
    StoreRadiusFigures(RadiusFiguresOf(s.calc.context, s.xls(), stats.numCrystals,
                                       stats.numSizedCrystals, stats.totalVolume),
                       stats);
    // Radii enter by magnitude: -3 counts as 3, which gives 1, 2, 3, 4 with mean 2.5.
    EXPECT_EQ(stats.minRadius, 1.0);
    EXPECT_EQ(stats.maxRadius, 4.0);
    EXPECT_EQ(stats.meanRadius, 2.5);
    // The record had no mark scale yet, so it takes the mean radius. Compare the preset 7 below.
    EXPECT_EQ(stats.meanRadiusCF, 2.5);
    // Sample standard deviations: sum of squared deviations / (n - 1).
    EXPECT_NEAR(stats.radiusSD, std::sqrt(5.0 / 3), 1e-12);
    // The extended volumes 1, 2, 3, 6 have mean 3, and their squared deviations 4 + 1 + 0 + 9 add
    // up to 14.
    EXPECT_NEAR(stats.extVolSD, std::sqrt(14.0 / 3), 1e-12);
    EXPECT_NEAR(stats.actVolSD, std::sqrt(0.5 / 3), 1e-12);
    EXPECT_EQ(stats.minExtVol, 1.0);
    EXPECT_EQ(stats.maxExtVol, 6.0);
    EXPECT_EQ(stats.meanExtVol, 3.0);
    EXPECT_EQ(stats.minActVol, 0.5);
    EXPECT_EQ(stats.maxActVol, 1.5);
    EXPECT_EQ(stats.meanActVol, 1.0);
    // The actual volumes add up to 4 and there are 4 crystals, so both ratios come out as 4 / 8
    // although they measure different things.
    EXPECT_EQ(stats.volumeFraction, 4.0 / 8);
    EXPECT_EQ(stats.density, 4.0 / 8);

    // One crystal: 0 / 0 in the variance, so the deviations are 0; a mark
    // scale already set stays.
    Sample one;
    one.Add({Xl(0, 0, 0, 2)});
    Stats single(true);
    single.numCrystals = single.numSizedCrystals = 1;
    single.totalVolume = 1;
    // Must survive the store, even though the mean radius here is 2.
    single.meanRadiusCF = 7;
    StoreRadiusFigures(RadiusFiguresOf(one.calc.context, one.xls(), single.numCrystals,
                                       single.numSizedCrystals, single.totalVolume),
                       single);
    EXPECT_EQ(single.radiusSD, 0.0);
    EXPECT_EQ(single.extVolSD, 0.0);
    EXPECT_EQ(single.meanRadiusCF, 7.0);
}

TEST(CSDStats, MomentsDecilesAndShapeOnFiveRadii) {
    Sample s;
    // Positive radii 1, 2, 3, 4, 10 (mean 4); the zero and negative ones are
    // left out.
    s.Add({Xl(0, 0, 0, 4), Xl(0, 0, 0, 10), Xl(0, 0, 0, -2), Xl(0, 0, 0, 1), Xl(0, 0, 0, 3),
           Xl(0, 0, 0, 0), Xl(0, 0, 0, 2)});
    // Unlike the radius deviations, these central moments divide by n and not by n - 1: (9 + 4 + 1
    // + 0 + 36) / 5 = 10.
    const SizeDistributionFigures stats = SizeDistributionOf(s.xls());
    // Deviations -3 -2 -1 0 6: m2 = 10, m3 = 36, m4 = 278.8.
    EXPECT_NEAR(stats.skewness, 36 / std::pow(10.0, 1.5), 1e-12);
    EXPECT_NEAR(stats.excessKurtosis, 278.8 / 100 - 3, 1e-12);
    // Decile j sits at the rounded index 0.5 j of the sorted radii; the
    // ninth (index 5) is one past the last radius and takes the largest.
    const double deciles[10] = {0, 2, 2, 3, 3, 4, 4, 10, 10, 10};
    // Halves round up: j = 1 gives index 0.5, taken as 1, so radius 2; j = 7 gives 3.5, taken as
    // 4, so radius 10. Slot 0 is not used.
    for (int j = 1; j <= 9; ++j) EXPECT_EQ(stats.deciles[j], deciles[j]) << j;
    // P02 = R[0] = 1, P16 = R[1] = 2, P84 = R[4] = 10, P98 (index 5) = 10.
    EXPECT_NEAR(stats.csdShapeSkew, 2.0 * (4 - 1) / (10 - 1) - 1, 1e-12);
    EXPECT_NEAR(stats.csdShapeFlat, 2.0 * (10 - 2) / (10 - 1) - 1, 1e-12);
}

TEST(CSDStats, QuantileIndicesForSmallCounts) {
    // For m radii 1..m the quantile q is the radius at the rounded index m q,
    // or the largest when that index is m.
    for (int m = 1; m <= 25; ++m) {
        SCOPED_TRACE(m);
        Sample s;
        std::vector<Crystal> crystals;
        // Pushed from largest to smallest, so the quantiles are right only if the radii get
        // sorted.
        for (int k = m; k >= 1; --k) crystals.push_back(Xl(0, 0, 0, k));
        s.Add(crystals);
        const SizeDistributionFigures stats = SizeDistributionOf(s.xls());
        auto expected = [m](double position) {
            long k = std::lround(position);
            // For m = 3 the fifth decile sits at 1.5, which rounds to index 2 and radius 3; the
            // ninth sits at 2.7, index 3, past the end, and takes the largest radius, 3.
            return static_cast<double>(k >= m ? m : k + 1);  // R[k] = k + 1
        };
        for (int j = 1; j <= 9; ++j) EXPECT_EQ(stats.deciles[j], expected(m / 10.0 * j)) << j;
        const double P02 = expected(m * 0.0228), P98 = expected(m * 0.9772);
        const double P16 = expected(m * 0.1587), P84 = expected(m * 0.8413);
        // With a single radius both outer quantiles are that radius, and the shape formulas would
        // divide 0 by 0.
        if (P98 != P02) {
            EXPECT_NEAR(stats.csdShapeSkew, 2 * (stats.deciles[5] - P02) / (P98 - P02) - 1, 1e-12);
            EXPECT_NEAR(stats.csdShapeFlat, 2 * (P84 - P16) / (P98 - P02) - 1, 1e-12);
        }
    }
}

TEST(CSDStats, NoPositiveRadiusLeavesEverythingAtZero) {
    Sample s;
    s.Add({Xl(0, 0, 0, -1), Xl(0, 0, 0, -2)});
    const SizeDistributionFigures stats = SizeDistributionOf(s.xls());
    // Tells zeros that mean no data from figures that happen to be zero.
    EXPECT_FALSE(stats.hasRadii);
    EXPECT_EQ(stats.skewness, 0.0);
    EXPECT_EQ(stats.excessKurtosis, 0.0);
    for (int j = 1; j <= 9; ++j) EXPECT_EQ(stats.deciles[j], 0.0);
}

TEST(AvramiTest, FractionsAndRatio) {
    Sample s;
    s.Add({Xl(0, 0, 0, 1), Xl(0, 0, 0, 1)});
    s.xls().xls[0].vact = 1;
    s.xls().xls[0].vext = 2;
    s.xls().xls[1].vact = -1;  // absolute values are summed
    s.xls().xls[1].vext = 3;
    const AvramiFigures a = AvramiTest(s.xls(), 8);
    EXPECT_EQ(a.actualVolume, 0.25);
    EXPECT_EQ(a.extendedVolume, 5.0 / 8);
    // The extended volume expected for random placement is -ln(1 - 0.25) = ln(4 / 3) = 0.2877, so
    // the ratio is 0.625 / 0.2877 = 2.17.
    EXPECT_NEAR(a.extendedVolumeRandom, std::log(4.0 / 3), 1e-15);
    EXPECT_NEAR(a.ratio, (5.0 / 8) / std::log(4.0 / 3), 1e-14);
}

}  // namespace
}  // namespace korvale
