// The overlap rules through the spatial index against the same rules over
// every crystal, on dense random arrangements where candidates often fail
// against several crystals at once (so the lowest failing index matters).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Rand48.h"
#include "crystals/CrystalArray.h"
#include "crystals/Impingement.h"
#include "crystals/OverlapIndex.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/SideSet.h"
#include "stats/Stats.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

// The same double, not-a-number included.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Members are built in declaration order, so the host and the settings exist before the calculator
// that is given their addresses. Keep calc last.
struct Engine {
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    Calculator calc{&host, &prefs};
};

// `count` crystals uniform in a 2 cm cube with radii from `minR` to `maxR`
// (a few negative ones when `negatives`), overlapping freely.
std::vector<Crystal> Cloud(int count, double minR, double maxR, bool negatives, std::int32_t seed) {
    Rand48 rng(seed);
    std::vector<Crystal> out;
    for (int i = 0; i < count; ++i) {
        Crystal c;
        // A braced list is evaluated from left to right, so the draws go to x, y and z in a fixed
        // order and one seed gives one arrangement.
        c.center = {2 * rng.Next(), 2 * rng.Next(), 2 * rng.Next()};
        c.r = minR + (maxR - minR) * rng.Next();
        // Hits indices 5, 22, 39 and so on, 24 of them in a cloud of 400. Indices 2 and 9, used
        // below, stay positive.
        if (negatives && i % 17 == 5) c.r = -c.r;
        out.push_back(c);
    }
    // Coincident centres and equal radii, the tie cases.
    out[7].center = out[3].center;
    // These fixed indices need a count of at least 10.
    out[9].r = out[2].r;
    return out;
}

// A side of 2 about (1, 1, 1) spans 0 to 2 on each axis, the cube in which Cloud draws its
// centres.
SideSet Cube2() {
    SideSet box;
    box.become<Cube>();
    box.as<Cube>().sideLen = 2;
    box.center.point = {1, 1, 1};
    return box;
}

TEST(OverlapIndex, PlacementTestAnswersLikeTheScanInEveryMode) {
    struct Mode {
        bool filter, placement, dc;
        double F, beta;
    };
    // Only the second mode has the filter and the placement test on with dc off, so it alone has
    // to produce answers 1 and 2 below. All but the last have F above 0 and have to produce answer
    // 3.
    const Mode modes[] = {{false, true, false, 0.1, 1},   {true, true, false, 0.1, 1},
                          {true, false, false, 0.1, 1},   {true, true, true, 0.1, 1},
                          {false, true, true, 0.05, 0.9}, {true, true, true, 0.1, 0},
                          {false, true, true, 0, 0}};
    Engine e;
    const std::vector<Crystal> placed = Cloud(400, 0.02, 0.25, true, 71);
    for (const Mode& m : modes) {
        e.prefs.observabilityFilter = m.filter;
        e.prefs.makeDCEnv = m.dc;
        e.prefs.crit1Factor = 0.9f;
        e.prefs.crit2Factor = 3.5f;
        CrystalArray xls(0);
        PlacementIndex index;
        Point3DFloat low, high;
        ShapeBox(Cube2(), low, high);
        // 0.25 is also the upper radius bound given to Cloud for the placed crystals.
        index.Reset(low, high, 0.25, placed.size());
        // Nothing else fills xls: Push takes the array along with the crystal, so the scan and the
        // index work on the same crystals in the same order.
        for (const Crystal& c : placed) index.Push(xls, c);
        // Seeded anew for each mode, so every mode is asked about the same 3000 candidates.
        Rand48 rng(5);
        // Counts how often each answer occurs. The answer itself is the subscript, so it has to
        // lie between 0 and 3.
        int failures[4] = {0, 0, 0, 0};
        for (int t = 0; t < 3000; ++t) {
            Crystal candidate;
            // Some candidates outside the index's box, some on a placed centre.
            candidate.center = {2.4 * rng.Next() - 0.2, 2.4 * rng.Next() - 0.2,
                                2.4 * rng.Next() - 0.2};
            // Happens for 31 of the candidates. The three draws above are made regardless, so the
            // random sequence does not shift. At t = 485 the centre is that of crystal 485 % 400 =
            // 85.
            if (t % 97 == 0)
                candidate.center = placed[static_cast<std::size_t>(t) % placed.size()].center;
            candidate.r = 0.02 + 0.2 * rng.Next();
            if (t % 13 == 4) candidate.r = -candidate.r;
            const int scan = xls.CrystalIntersects(PlacementTestOptionsFrom(e.prefs), candidate,
                                                   m.placement, m.F, m.beta);
            const int indexed = CrystalIntersectsIndexed(
                PlacementTestOptionsFrom(e.prefs), xls, index, candidate, m.placement, m.F, m.beta);
            // Compares the answer codes, not just whether the candidate fails, so an index that
            // finds a different failing rule is caught.
            ASSERT_EQ(indexed, scan) << "mode " << (&m - modes) << " candidate " << t;
            ++failures[scan];
        }
        // The arrangement is dense enough that every answer the mode allows occurs.
        EXPECT_GT(failures[0], 0);
        // (A target fraction of 0 makes the spacing limit not a number: nothing fails.)
        if (m.F > 0) {
            EXPECT_GT(failures[3], 0) << "mode " << (&m - modes);
        }
        if (m.filter && m.placement && !m.dc) {
            EXPECT_GT(failures[1], 0);
            EXPECT_GT(failures[2], 0);
        }
    }
}

TEST(OverlapIndex, CutVolumesAndEngulfedCountsMatchTheScan) {
    Engine e;
    // Seed 4 alone brings negative radii into the cloud.
    for (const std::int32_t seed : {3, 4, 5}) {
        CrystalArray xls(0);
        for (const Crystal& c : Cloud(500, 0.02, 0.3, seed == 4, seed)) xls.PushXl(c);
        // One crystal engulfed by a neighbour, one engulfing a small one.
        xls.xls[11].center = xls.xls[12].center;
        // With 0.01 inside 0.3 at one centre, each seed has an engulfed crystal, which the final
        // check on the count relies on.
        xls.xls[11].r = 0.01;
        xls.xls[12].r = 0.3;
        // Two crystals of one radius that cut each other (a pair either
        // could claim).
        xls.xls[9].r = xls.xls[2].r;
        // With a radius of 0.2 the centres are 0.2 apart, less than the 0.4 at which the spheres
        // would only touch, and equal radii keep either from containing the other.
        xls.xls[9].center = xls.xls[2].center + Point3DFloat(xls.xls[2].r, 0, 0);
        Stats scanned(true), indexed(true);
        std::vector<double> expected;
        for (std::size_t i = 0; i < xls.size(); ++i)
            expected.push_back(
                CorrectedXlVol(scanned.numEngulfed, xls, static_cast<std::int16_t>(i), xls.xls[i]));
        for (unsigned threads : {1u, 3u}) {
            e.calc.threads = threads;
            // Starts from zero on each pass, so that a total from the previous one cannot enter
            // the comparison with the single scan.
            indexed.numEngulfed = 0;
            std::vector<double> vact(xls.size());
            IndexedCutVolumes(indexed.numEngulfed, xls.xls, vact, nullptr);
            // Exact equality, with no tolerance: floating-point sums depend on their order, so
            // even a reordering of the cuts could show up here.
            for (std::size_t i = 0; i < xls.size(); ++i)
                ASSERT_EQ(vact[i], expected[i]) << "crystal " << i;
            EXPECT_EQ(indexed.numEngulfed, scanned.numEngulfed);
        }
        EXPECT_GT(scanned.numEngulfed, 0);
    }
}

TEST(OverlapIndex, ImpingementCorrectionMatchesTheScan) {
    Engine e;
    e.prefs.impingementMeanErr = 0.01f;
    std::vector<Crystal> crystals = Cloud(300, 0.05, 0.2, true, 8);
    // The volume of a whole sphere. The absolute value keeps it positive for negative radii: r =
    // -0.1 gives about 0.00419.
    for (Crystal& c : crystals) c.vact = c.vext = 4.1887902047863905 * std::fabs(c.r * c.r * c.r);
    CrystalArray plain(0), fast(0);
    // Two copies, because storing a correction changes the array it was computed from.
    for (const Crystal& c : crystals) {
        plain.PushXl(c);
        fast.PushXl(c);
    }
    e.calc.straightforward = true;
    StoreImpingementCorrection(
        ImpingementCorrectionOf(e.calc.context, ImpingementOptionsFrom(e.prefs), plain), plain);
    // Only this flag and the array differ between the two calls, so any difference in the results
    // comes from the path taken.
    e.calc.straightforward = false;
    StoreImpingementCorrection(
        ImpingementCorrectionOf(e.calc.context, ImpingementOptionsFrom(e.prefs), fast), fast);
    for (std::size_t i = 0; i < crystals.size(); ++i) {
        ASSERT_EQ(fast.xls[i].r, plain.xls[i].r) << i;
        ASSERT_EQ(fast.xls[i].vext, plain.xls[i].vext) << i;
    }
    // Guards against an empty success: if the correction changed nothing, the two arrays would
    // agree anyway.
    EXPECT_NE(plain.xls[0].r, crystals[0].r);
}

TEST(OverlapIndex, ObservabilityValuesAndMergesMatchTheScan) {
    Engine e;
    e.prefs.verbose = true;
    for (const double a1 : {0.85, 1.9}) {
        CrystalArray plain(0), fast(0);
        for (const Crystal& c : Cloud(350, 0.03, 0.25, false, 12)) {
            plain.PushXl(c);
            fast.PushXl(c);
        }
        double p1 = 0, p2 = 0, f1 = 0, f2 = 0;
        int r1 = 0, r2 = 0;
        e.calc.straightforward = true;
        // The values are taken before the filter runs, since merging changes the array they are
        // computed from.
        plain.FindObservabilityValues(e.calc.context, 5, p1, p2);
        plain.FilterForObservability(e.calc.context, a1, 4.0, r1, r2);
        e.calc.straightforward = false;
        fast.FindObservabilityValues(e.calc.context, 5, f1, f2);
        fast.FilterForObservability(e.calc.context, a1, 4.0, r1, r2);
        // Plain equality would reject two matching not-a-number results, hence Same.
        EXPECT_TRUE(Same(f1, p1)) << f1 << " " << p1;
        EXPECT_TRUE(Same(f2, p2)) << f2 << " " << p2;
        // Has to stop the test on a mismatch, because the loop below indexes both arrays up to the
        // size of plain.
        ASSERT_EQ(fast.size(), plain.size());
        EXPECT_LT(plain.size(), 350u) << "some pairs merge";
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_TRUE(Same(fast.xls[i].center.x, plain.xls[i].center.x)) << i;
            ASSERT_TRUE(Same(fast.xls[i].center.y, plain.xls[i].center.y)) << i;
            ASSERT_TRUE(Same(fast.xls[i].center.z, plain.xls[i].center.z)) << i;
            ASSERT_TRUE(Same(fast.xls[i].r, plain.xls[i].r)) << i;
        }
        EXPECT_TRUE(fast.VerifyList());
    }
}

}  // namespace
}  // namespace korvale
