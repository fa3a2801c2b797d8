/*
 * Checks the correlation functions and the volumes they rest on against results obtained another
 * way: grid counts, closed forms and plain double sums over crystal pairs. An Engine supplies the
 * calculator whose context goes into the calls, the region builders supply shapes of known size,
 * and the tests compare what comes back. The context also holds the random generator, which the
 * hull's correlation functions advance, so the draw tests compare generator states rather than
 * curves. Distances and curves are indexed from 1 throughout; entry 0 is not a test distance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "core/Errors.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/PrimitiveFitting.h"
#include "io/HullExport.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/CorrelationFunctions.h"
#include "stats/CorrelationOptions.h"
#include "stats/CorrelationWorkspace.h"
#include "stats/EdgeCorrection.h"
#include "stats/HullCorrelationDraws.h"
#include "stats/HullEdgeCorrection.h"
#include "stats/Stats.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

constexpr double kPiTest = 3.141592653589793;

// The calculator is given the addresses of `host` and `prefs`, so both are declared before it and
// outlive it. Moving an Engine would leave the calculator pointing at the old members. Tests
// change `prefs` after construction and take their options from the context afterwards.
struct Engine {
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    std::unique_ptr<Calculator> calc;
    Engine() {
        prefs.verbose = false;
        calc = std::make_unique<Calculator>(&host, &prefs);
        calc->ReseedGenerators();
    }
};

// An RP box region centred at c with edge lengths d and no crystals yet.
std::unique_ptr<BoundingBox> MakeRPRegion(Point3DFloat c, Point3DFloat d) {
    // The region has to become a prism before `as<RectPrism>()` can reach the prism's fields. `d`
    // holds full edge lengths, so the faces lie at c - d / 2 and c + d / 2.
    auto region = std::make_unique<BoundingBox>();
    region->become<RectPrism>();
    region->center = c;
    region->as<RectPrism>().dimensions = d;
    region->crystals = std::make_unique<CrystalArray>(600);
    return region;
}

// The cylinder's axis runs along z, `c` is the middle of the axis, and `h` is the full height, so
// the ends lie at c.z - h / 2 and c.z + h / 2.
std::unique_ptr<BoundingBox> MakeCylRegion(Point3DFloat c, double r, double h) {
    auto region = std::make_unique<BoundingBox>();
    region->become<Cylinder>();
    region->center = c;
    region->as<Cylinder>().rad = r;
    region->as<Cylinder>().ht = h;
    region->crystals = std::make_unique<CrystalArray>(600);
    return region;
}

// A facet-set region: the twelve triangles of the box lo .. hi, with an
// exscribed cube of edge `cubeEdge` around its centre.
std::unique_ptr<BoundingBox> MakeSidesRegion(Point3DFloat lo, Point3DFloat hi, double cubeEdge) {
    auto region = std::make_unique<BoundingBox>();
    region->become<FacetSet>();
    region->center = (lo + hi) / 2;
    // The bits of `i` choose the corner: bit 0 takes hi.x, bit 1 hi.y and bit 2 hi.z. Corner 5,
    // for example, is (hi.x, lo.y, hi.z). The same number is stored with the point, so triangles
    // that share a corner share its number.
    auto corner = [&](int i) {
        Point3DFloat p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        return NumberedPt(p, static_cast<std::int16_t>(i));
    };
    // Two triangles per face; the faces are x-, x+, y-, y+, z-, z+.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    // Each row of `faces` goes round the edge of its face, so cutting from the first corner to the
    // third gives two triangles that cover the face without overlap: 0, 2, 6, 4 becomes 0, 2, 6
    // and 0, 6, 4. A row in crosswise order would leave a gap.
    for (const auto& f : faces) {
        for (const auto& tri :
             {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            Side s(corner(tri[0]), corner(tri[1]), corner(tri[2]));
            // The corner order in the table does not fix which way is out: the z- and z+ rows turn
            // the same way, so one of them faces into the box. Each side is therefore passed to
            // AlignSide before it is stored.
            region->AlignSide(s);
            region->PushSide(s);
        }
    }
    // Comes after the loop, when all twelve sides are in the region.
    region->MakeAllInVects();
    region->exscribedBox = std::make_unique<SideSet>();
    // The cube shares the region's centre, so it encloses the box only if `cubeEdge` exceeds the
    // longest edge; the callers use 6.5 for a box 6 long.
    region->exscribedBox->become<Cube>();
    region->exscribedBox->center = region->center;
    region->exscribedBox->as<Cube>().sideLen = cubeEdge;
    region->crystals = std::make_unique<CrystalArray>(600);
    return region;
}

// Volume shared by two shapes, by the midpoint rule on a grid over the box
// lo .. hi (which must hold the intersection).
template <typename InA, typename InB>
double GridOverlap(Point3DFloat lo, Point3DFloat hi, int m, InA inA, InB inB) {
    const Point3DFloat step = (hi - lo) / m;
    long count = 0;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < m; ++k) {
                // Samples sit at cell centres, half a step in, so none falls on the border of the
                // grid box itself.
                Point3DFloat p(lo.x + (i + 0.5) * step.x, lo.y + (j + 0.5) * step.y,
                               lo.z + (k + 0.5) * step.z);
                if (inA(p) && inB(p)) ++count;
            }
    // Each hit stands for one cell. For the 4 x 3 x 5 prism in a box twice its size with m = 80,
    // 40 samples per axis fall inside; 64000 cells of 0.1 x 0.075 x 0.125 give back the volume 60.
    return count * step.x * step.y * step.z;
}

// ---- Translation edge correction --------------------------------------

TEST(TranslationCorrection, PrismMatchesBruteForceOverlap) {
    Engine e;
    const Point3DFloat c(1, -2, 0.5), d(4, 3, 5);
    auto region = MakeRPRegion(c, d);
    // Tests a point against a copy of the prism moved by `shift`; a zero shift is the prism
    // itself.
    auto inPrism = [&](Point3DFloat p, Point3DFloat shift) {
        return std::fabs(p.x - c.x - shift.x) <= d.x / 2 &&
               std::fabs(p.y - c.y - shift.y) <= d.y / 2 &&
               std::fabs(p.z - c.z - shift.z) <= d.z / 2;
    };
    const Point3DFloat offsets[] = {
        {0, 0, 0}, {1, 0, 0}, {-1.5, 0.5, 2}, {3.9, -2.9, 4.9}, {0.2, 3.5, 0}};
    for (const Point3DFloat& f : offsets) {
        // The two points differ by exactly `f` but are placed unevenly about the centre, and for
        // the longer offsets `q` is outside the prism. The shared volume may depend only on their
        // difference, not on where they are.
        const Point3DFloat p = c + f * 0.25, q = p - f;
        const double brute = GridOverlap(
            c - d, c + d, 80,
            [&](Point3DFloat x) {
                return inPrism(x, {0, 0, 0});
            },
            [&](Point3DFloat x) { return inPrism(x, f); });
        // The tolerance is 3 % of the whole prism, 1.8 of 60, not of the overlap, because the
        // overlap shrinks almost to nothing for the longest offset while the grid's error does not
        // shrink in proportion.
        EXPECT_NEAR(OffsetIntersectVol(e.calc->context, *region, e.prefs.numCFOffsetVolPts, p, q),
                    brute, 0.03 * d.x * d.y * d.z)
            << "offset " << f.x << " " << f.y << " " << f.z;
    }
    // Beyond the extent along one axis nothing is shared.
    EXPECT_EQ(OffsetIntersectVol(e.calc->context, *region, e.prefs.numCFOffsetVolPts, {0, 0, 0},
                                 {0, 3.01, 0}),
              0);
}

TEST(TranslationCorrection, CylinderMatchesBruteForceOverlap) {
    Engine e;
    const Point3DFloat c(0.5, 0.5, 2);
    const double R = 2, H = 3;
    auto region = MakeCylRegion(c, R, H);
    auto inCyl = [&](Point3DFloat p, Point3DFloat shift) {
        const double dx = p.x - c.x - shift.x, dy = p.y - c.y - shift.y;
        return std::sqrt(dx * dx + dy * dy) < R && std::fabs(p.z - c.z - shift.z) <= H / 2;
    };
    const Point3DFloat offsets[] = {
        {0, 0, 0}, {1, 0, 0}, {0.7, -1.2, 0.5}, {2.8, 1.1, -2.5}, {0, 0, 2.9}};
    const double full = kPiTest * R * R * H;
    for (const Point3DFloat& f : offsets) {
        // The grid needs to hold only the unmoved cylinder, since the intersection can't reach
        // outside it. This box is twice as wide and twice as high, whatever the offset.
        const Point3DFloat lo(c.x - 2 * R, c.y - 2 * R, c.z - H),
            hi(c.x + 2 * R, c.y + 2 * R, c.z + H);
        const double brute = GridOverlap(
            lo, hi, 100,
            [&](Point3DFloat x) {
                return inCyl(x, {0, 0, 0});
            },
            [&](Point3DFloat x) { return inCyl(x, f); });
        EXPECT_NEAR(
            OffsetIntersectVol(e.calc->context, *region, e.prefs.numCFOffsetVolPts, f, {0, 0, 0}),
            brute, 0.02 * full)
            << "offset " << f.x << " " << f.y << " " << f.z;
    }
    // An offset of 4.01 exceeds the diameter 2R = 4, and the next one, 3.01, exceeds the height 3.
    // Either alone separates the two cylinders, and the result must be exactly 0, not a small
    // remainder.
    EXPECT_EQ(OffsetIntersectVol(e.calc->context, *region, e.prefs.numCFOffsetVolPts, {4.01, 0, 0},
                                 {0, 0, 0}),
              0);
    EXPECT_EQ(OffsetIntersectVol(e.calc->context, *region, e.prefs.numCFOffsetVolPts, {0, 0, 3.01},
                                 {0, 0, 0}),
              0);
}

TEST(TranslationCorrection, CubeIsThePrismOfEqualEdges) {
    Engine e;
    BoundingBox cube;
    cube.become<Cube>();
    cube.as<Cube>().sideLen = 2;
    // The edges left over are 2 - 0.5, 2 - 0.25 and 2 - 1, a volume of 2.625. The sign of an
    // offset must not matter. EXPECT_DOUBLE_EQ allows only rounding, so a sampled estimate would
    // not pass here.
    EXPECT_DOUBLE_EQ(OffsetIntersectVol(e.calc->context, cube, e.prefs.numCFOffsetVolPts,
                                        {0.5, -0.25, 1}, {0, 0, 0}),
                     1.5 * 1.75 * 1.0);
    EXPECT_EQ(OffsetIntersectVol(e.calc->context, cube, e.prefs.numCFOffsetVolPts, {2.5, 0, 0},
                                 {0, 0, 0}),
              0);
}

// The facet-set estimate is taken against the region it is given, also
// when another facet set of a different shape was corrected before.
TEST(TranslationCorrection, FacetSetFollowsTheCurrentRegion) {
    // One Engine serves all the cases, so whatever its context keeps from one region is still
    // there for the next.
    Engine e;
    struct Case {
        Point3DFloat lo, hi;
        double cube;
        Point3DFloat f;
    };
    // A long slab stands between two cases on the same cube, so values held over from either shape
    // would show. The exact shared volumes are 6, 3.75 and 3.375.
    const Case cases[] = {{{0, 0, 0}, {2, 2, 2}, 3.5, {0.5, 0, 0}},
                          {{-1, 0, 0}, {5, 1, 1}, 6.5, {1, 0.25, 0}},
                          {{0, 0, 0}, {2, 2, 2}, 3.5, {0.5, 0.5, 0.5}}};
    for (const Case& k : cases) {
        auto region = MakeSidesRegion(k.lo, k.hi, k.cube);
        const Point3DFloat d = k.hi - k.lo;
        const double exact =
            (d.x - std::fabs(k.f.x)) * (d.y - std::fabs(k.f.y)) * (d.z - std::fabs(k.f.z));
        EXPECT_NEAR(OffsetIntersectVol(e.calc->context, *region, 30000, k.f, {0, 0, 0}), exact,
                    0.06 * exact);
    }
}

// ---- Draws known beforehand --------------------------------------------

// The hull example with its convex hull as the region, reduced up to the
// correlation functions (as the driver does), on `threads` threads.
struct HullDataset {
    // The engine is declared first so that it outlives the region and statistics built through its
    // context. The region lives on the heap, so its address stays the same while the steps below
    // work on it.
    Engine e;
    std::unique_ptr<BoundingBox> owner;
    Stats stats{true};
    explicit HullDataset(unsigned threads) {
        // The settings are made before anything is read, since the steps below take them from the
        // context.
        e.prefs.sampleShape = 0;
        e.prefs.numEnvelopeRuns = 0;
        e.prefs.MCReps = 1000;
        e.prefs.numCFOffsetVolPts = 40;
        e.calc->threads = threads;
        stringFile file(false, std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int");
        owner = std::make_unique<BoundingBox>(ReadRegion(e.calc->context, file));
        BoundingBox& region = *owner;
        // The order matters: the sample region is found from the crystals just read, the primitive
        // is fitted to that region, and only then are region and statistics adapted and the
        // statistics calculated.
        FindSampleRegion(e.calc->context, region, ExportBoxData, false);
        FindBestPrimitive(e.calc->context, PrimitiveOptionsFrom(e.calc->context.prefs), region);
        e.calc->AdaptToPrimitiveBox(&stats, &region);
        e.calc->calcStats(&stats, &region, nullptr);
    }
    BoundingBox& region() { return *owner; }
};

// The correlation functions of a hull move the generator exactly as far as
// CorrelationDraws says, whatever the threads, the pairs within reach (the
// kernel's width) and the test distances some centre is far enough from the
// border for (the guard volumes drawn).
TEST(CorrelationDraws, AreTheDrawsTheHullsCorrelationFunctionsTake) {
    struct Case {
        unsigned threads;
        double kernelFactor;  // of the Epanecnikov constant
        int distances;        // 0: the measured ones
        double spread;        // of the test distances, as a factor
    };
    // The first two rows differ only in threads, the next two widen and narrow the kernel, the
    // fifth cuts the distances to three, and the last stretches them by 40 so that the guard
    // volumes meet very large distances.
    const Case cases[] = {{1, 1, 0, 1},   {4, 1, 0, 1}, {4, 3, 0, 1},
                          {4, 0.2, 0, 1}, {2, 1, 3, 1}, {4, 1, 0, 40}};
    for (const Case& k : cases) {
        HullDataset d(k.threads);
        ASSERT_TRUE(d.region().is<FacetSet>());
        ASSERT_TRUE(HullEstimatesApply(d.region()));
        RunContext& ctx = d.e.calc->context;
        // The dataset is built afresh for each case, so the factor does not build up. It is
        // applied after the reduction and before the options are taken, so it reaches the
        // correlation functions but not the earlier statistics.
        d.e.prefs.EpanecnikovCVal *= k.kernelFactor;
        // The distances are changed in a copy, and the count is lowered without resizing the
        // vector. The scaling runs over the whole vector, including entries beyond the lowered
        // count.
        Stats sim = d.stats;
        if (k.distances > 0) sim.numTestDistances = static_cast<short>(k.distances);
        for (std::size_t l = 1; l < sim.testDistances.size(); ++l) sim.testDistances[l] *= k.spread;
        const CorrelationOptions options = CorrelationOptionsFrom(ctx.prefs);
        const std::optional<std::uint64_t> draws =
            CorrelationDraws(ctx, options, sim, d.region(), nullptr);
        ASSERT_TRUE(draws.has_value());
        // A count of zero would let the comparison below pass without any draw having been tested.
        EXPECT_GT(*draws, 0u);
        // The copy starts from the generator as it stands just before the curves are calculated.
        // Skipping the predicted draws on the copy and calculating on the original must end in the
        // same state; one draw too many or too few makes them differ.
        Rand48 expected = ctx.rng;
        expected.Skip(*draws);
        ComputeCFs_Both(ctx, options, sim, d.region(), nullptr);
        EXPECT_EQ(ctx.rng.State(), expected.State())
            << "threads " << k.threads << ", kernel x" << k.kernelFactor;
    }
}

TEST(CorrelationDraws, UnknownWithHolesOrTheReferenceScans) {
    HullDataset d(2);
    RunContext& ctx = d.e.calc->context;
    // Establishes that the plain hull is predictable, so each refusal below comes from the one
    // thing changed.
    EXPECT_TRUE(CorrelationDrawsKnown(ctx, d.region(), nullptr));
    // No hole is added to this set: being given a hole set at all is enough to make the draws
    // unknown.
    HoleSet holes(1);
    EXPECT_FALSE(CorrelationDrawsKnown(ctx, d.region(), &holes));
    const CorrelationOptions options = CorrelationOptionsFrom(ctx.prefs);
    EXPECT_FALSE(CorrelationDraws(ctx, options, d.stats, d.region(), &holes).has_value());
    ctx.straightforward = true;
    EXPECT_FALSE(CorrelationDraws(ctx, options, d.stats, d.region(), nullptr).has_value());
    // Reset before the prism is asked about, so that its refusal comes from the shape and not from
    // the flag.
    ctx.straightforward = false;
    auto prism = MakeRPRegion({0, 0, 0}, {4, 3, 5});
    EXPECT_FALSE(CorrelationDrawsKnown(ctx, *prism, nullptr));
}

// ---- Guard volume -----------------------------------------------------

TEST(VolumeMinusGuard, ClosedFormsWithoutHoles) {
    Engine e;
    auto prism = MakeRPRegion({0, 0, 0}, {4, 3, 5});
    auto cyl = MakeCylRegion({0, 0, 0}, 2, 3);
    BoundingBox cube;
    cube.become<Cube>();
    cube.as<Cube>().sideLen = 2;
    struct Case {
        const BoundingBox* region;
        double h, expected;
    };
    // Every face moves inwards by h. The 4 x 3 x 5 prism at 0.5 leaves 3 x 2 x 4; at 1.5 its edge
    // of 3 is used up. At 1.6 that edge would be -0.2 and the plain product negative, and for the
    // cube at 1.2 all three edges would be, so the result has to stop at 0. The cylinder loses h
    // from its radius and 2h from its height.
    const Case cases[] = {{prism.get(), 0.5, 3 * 2 * 4},
                          {prism.get(), 1.5, 0},
                          {prism.get(), 1.6, 0},
                          {cyl.get(), 0.5, 2 * kPiTest * 1.5 * 1.5},
                          {cyl.get(), 1.6, 0},
                          {&cube, 0.25, 1.5 * 1.5 * 1.5},
                          {&cube, 1.0, 0},
                          {&cube, 1.2, 0}};
    for (const Case& k : cases)
        EXPECT_NEAR(VolumeMinusGuard(e.calc->context, *k.region, nullptr, k.h, e.prefs.MCReps),
                    k.expected, 1e-12)
            << k.h;
}

TEST(VolumeMinusGuard, MonteCarloForFacetSetsAndHoles) {
    Engine e;
    const std::int32_t points = 200000;
    auto sides = MakeSidesRegion({0, 0, 0}, {2, 2, 2}, 3.0);
    // The box is the 2 x 2 x 2 cube again, so a guard of 0.25 leaves 1.5 cubed, 3.375. Given as a
    // facet set it is estimated from random points, hence the tolerance of 4 % where the closed
    // forms allow 1e-12.
    EXPECT_NEAR(VolumeMinusGuard(e.calc->context, *sides, nullptr, 0.25, points), 1.5 * 1.5 * 1.5,
                0.04 * 3.375);

    // A prism 0 .. 4 with a hole of radius 1 at its centre: the points
    // farther than 0.5 from the faces and from the hole's surface.
    testing::TempDir dir;
    const std::string holesPath =
        dir.write("holes.Int",
                  "holes\nhole set\nNumber of crystals:\t1\nTotal volume:\t64\n"
                  "1\t2\t2\t2\t1\t0\t0\n");
    stringFile holesFile(false, holesPath);
    std::unique_ptr<HoleSet> holesOwner = ReadHoleSet(e.calc->context, 100, holesFile);
    HoleSet& holes = *holesOwner;
    auto prism = MakeRPRegion({2, 2, 2}, {4, 4, 4});
    // The guard takes the cube's edge from 4 to 3, volume 27, and widens the hole from radius 1 to
    // 1.5, volume about 14.14, leaving about 12.86. The widened hole just touches the inner cube's
    // faces, so the whole sphere can be subtracted.
    const double expected = 27 - 4.0 / 3 * kPiTest * 1.5 * 1.5 * 1.5;
    EXPECT_NEAR(VolumeMinusGuard(e.calc->context, *prism, &holes, 0.5, points), expected,
                0.04 * expected);
}

// ---- The eight curves --------------------------------------------------

// The estimators written out from their definitions, over ordered pairs
// i != j, for an RP box region without holes.
struct Expected {
    // Each curve has the length of the distance vector, so index l means the same distance in
    // both; entry 0 stays 0.
    std::vector<double> L, Lgd, PCF, PCFgd, MCF, MCF3, MCFgd, MCF3gd;
};

// Visits every ordered pair at every distance, with no lists or shortcuts, so that it shares no
// method with the code under test. `h` needs its unused entry 0, and all centres must lie inside
// the box, which keeps the shared volume above zero.
Expected Definitions(const std::vector<Crystal>& xls, Point3DFloat c, Point3DFloat dim,
                     const std::vector<double>& h, double kernelC, bool raeburn, bool volumeMarks,
                     double mu) {
    const std::size_t N = xls.size(), n = h.size() - 1;
    const double V = dim.x * dim.y * dim.z;
    // The squared intensity counts ordered pairs of different crystals. For 40 crystals in a
    // volume of 60 it is 40 * 39 / 3600 = 0.4333, not (40 / 60) squared = 0.4444.
    const double lambda = N / V, lambda2 = N * (N - 1.0) / (V * V);
    // Distance from a centre to the nearest of the six faces; a point outside the box would give a
    // negative value.
    auto border = [&](const Point3DFloat& p) {
        return std::min({dim.x / 2 - std::fabs(p.x - c.x), dim.y / 2 - std::fabs(p.y - c.y),
                         dim.z / 2 - std::fabs(p.z - c.z)});
    };
    auto shared = [&](const Point3DFloat& a, const Point3DFloat& b) {
        return std::max(0.0, dim.x - std::fabs(a.x - b.x)) *
               std::max(0.0, dim.y - std::fabs(a.y - b.y)) *
               std::max(0.0, dim.z - std::fabs(a.z - b.z));
    };
    // The factor 0.75 / kernelC makes the kernel's integral over its width 1, so the width spreads
    // a pair's weight without changing its total.
    auto kernel = [&](double x) {
        return std::fabs(x) < kernelC ? 0.75 / kernelC * (1 - x * x / (kernelC * kernelC)) : 0.0;
    };
    auto markOf = [&](const Crystal& x) { return volumeMarks ? x.vext : x.r; };

    Expected e;
    for (auto* v : {&e.L, &e.Lgd, &e.PCF, &e.PCFgd, &e.MCF, &e.MCF3, &e.MCFgd, &e.MCF3gd})
        v->assign(n + 1, 0);
    for (std::size_t l = 1; l <= n; ++l) {
        double K = 0, Kgd = 0, g = 0, ggd = 0, m = 0, mgd = 0, m3 = 0, m3gd = 0;
        long pairs = 0, guardPairs = 0, guards = 0;
        for (std::size_t i = 0; i < N; ++i) {
            // Only the first crystal of a pair has to be far enough from the border; the second
            // may lie anywhere in the box. A centre exactly h from a face still counts.
            const bool guard = border(xls[i].center) >= h[l];
            if (guard) ++guards;
            for (std::size_t j = 0; j < N; ++j) {
                if (j == i) continue;
                const double d = xls[i].center.Distance(xls[j].center);
                const double u = shared(xls[i].center, xls[j].center);
                const double mm = markOf(xls[i]) * markOf(xls[j]);
                const double mmean = (markOf(xls[i]) + markOf(xls[j])) / 2;
                if (d <= h[l]) {
                    K += 1 / u;
                    // Added without the 1 / u weight: a sphere of radius h about such a centre
                    // lies wholly in the box, so no neighbour is lost at the border.
                    if (guard) Kgd += 1;
                }
                const double w = kernel(d - h[l]) / (4 * kPiTest * (raeburn ? d * d : h[l] * h[l]));
                // Pairs outside the kernel's reach are left out here, which also keeps them out of
                // the pair counts that divide MCF3 and MCF3gd.
                if (w <= 0) continue;
                g += w / u;
                m += w * mm / u;
                // The mean of two marks is the same in either order, so each pair is taken once
                // and counted once. The guard sums below do keep ordered pairs, because the guard
                // condition belongs to `i` alone.
                if (i < j) {
                    m3 += mmean;
                    ++pairs;
                }
                if (guard) {
                    ggd += w;
                    mgd += w * mm;
                    m3gd += mmean;
                    ++guardPairs;
                }
            }
        }
        const double vGuard = (dim.x - 2 * h[l]) * (dim.y - 2 * h[l]) * (dim.z - 2 * h[l]);
        // Inverts the volume of a sphere: for a random pattern K is near 4/3 pi h cubed, the cube
        // root gives h back, and L is near 0.
        e.L[l] = std::cbrt(3 * K / lambda2 / (4 * kPiTest)) - h[l];
        // With no centre far enough from the border, vGuard can be zero or negative, so the curve
        // is set to 0 without dividing by it.
        e.Lgd[l] = guards ? std::cbrt(3 * Kgd / (lambda2 * vGuard) / (4 * kPiTest)) - h[l] : 0;
        e.PCF[l] = g / lambda2;
        // Dividing by the PCF cancels the pair weights: if every mark equals `mu`, the result is
        // 1. Where the PCF is 0 no pair was in reach, and 0 is kept.
        e.MCF[l] = e.PCF[l] != 0 ? m / lambda2 / (mu * mu) / e.PCF[l] : 0;
        e.MCF3[l] = pairs ? m3 / pairs / mu : 0;
        // Without guard centres this is 0 / 0, not a number. That compares unequal to 0, so the
        // next line carries it into MCFgd as well.
        e.PCFgd[l] = ggd / (guards * lambda);
        e.MCFgd[l] = e.PCFgd[l] != 0 ? mgd / (guards * lambda) / (mu * mu) / e.PCFgd[l] : 0;
        e.MCF3gd[l] = guardPairs ? m3gd / guardPairs / mu : 0;
    }
    return e;
}

struct BoxDataset {
    // The centre is half of `dim`, so the box has a corner at the origin and coordinates drawn
    // from 0 to dim fill it exactly. Changing one without the other would put crystals outside the
    // region.
    Point3DFloat center{2, 1.5, 2.5}, dim{4, 3, 5};
    std::vector<Crystal> xls;
    explicit BoxDataset(int n, unsigned seed = 7) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> ux(0, dim.x), uy(0, dim.y), uz(0, dim.z),
            ur(0.05, 0.3);
        for (int i = 0; i < n; ++i) {
            Crystal xl;
            xl.center = {ux(gen), uy(gen), uz(gen)};
            xl.r = ur(gen);
            xl.vext = 4.1887902047863905 * xl.r * xl.r * xl.r;
            xls.push_back(xl);
        }
    }
};

void ExpectCurve(const std::vector<double>& got, const std::vector<double>& want,
                 const char* name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t l = 1; l < want.size(); ++l) {
        // Not-a-number has to be answered by not-a-number; EXPECT_NEAR would fail even when both
        // are. Otherwise the tolerance is absolute for values up to 1 and relative above.
        if (std::isnan(want[l])) {
            EXPECT_TRUE(std::isnan(got[l])) << name << "[" << l << "] = " << got[l];
        } else {
            EXPECT_NEAR(got[l], want[l], 1e-9 * std::max(1.0, std::fabs(want[l])))
                << name << "[" << l << "]";
        }
    }
}

struct CurveCase {
    bool raeburn, volumeMarks;
};

class CurvesOnABox : public ::testing::TestWithParam<CurveCase> {};

// Sets up by hand the statistics that the correlation functions start from, runs them, then works
// out the same curves from the definitions with the same distances, kernel width and mean mark.
TEST_P(CurvesOnABox, MatchTheirDefinitions) {
    Engine e;
    e.prefs.useRaeburn = GetParam().raeburn;
    e.prefs.useVolume = GetParam().volumeMarks;
    BoxDataset data(40);
    auto region = MakeRPRegion(data.center, data.dim);
    for (const Crystal& xl : data.xls) region->crystals->PushXl(xl);
    // Called once, after the last crystal is pushed and before the region is used.
    region->crystals->RebuildList();

    Stats stats(true);
    const double V = data.dim.x * data.dim.y * data.dim.z;
    stats.intensity = data.xls.size() / V;
    stats.numXlsUsed = static_cast<std::int16_t>(data.xls.size());
    double sumR = 0, sumV = 0;
    for (const Crystal& xl : data.xls) {
        sumR += xl.r;
        sumV += xl.vext;
    }
    stats.meanRadiusCF = sumR / data.xls.size();
    stats.meanExtVol = sumV / data.xls.size();
    const short n = 16;
    // Comes before the distances are written, since the loop below fills entries 1 to 16. The last
    // distance, 1.6, is more than half the box's shortest edge of 3, so no centre qualifies there
    // and the not-a-number results are compared too.
    stats.SetCFParams(n, false);
    const double step = 0.1;
    for (int i = 1; i <= n; ++i) stats.testDistances[static_cast<std::size_t>(i)] = i * step;

    ComputeCFs_Both(e.calc->context, CorrelationOptionsFrom(e.calc->context.prefs), stats, *region,
                    nullptr);

    // The kernel's half-width follows the mean spacing of the crystals, the constant divided by
    // the cube root of the intensity.
    const double kernelC = e.prefs.EpanecnikovCVal / std::cbrt(stats.intensity);
    // The mean must be of the same quantity as the marks, volume or radius, or the mark curves
    // would be off by a constant factor.
    const double mu = GetParam().volumeMarks ? stats.meanExtVol : stats.meanRadiusCF;
    const Expected want = Definitions(data.xls, data.center, data.dim, stats.testDistances, kernelC,
                                      GetParam().raeburn, GetParam().volumeMarks, mu);
    EXPECT_NEAR(stats.intensitySquared, 40.0 * 39.0 / (V * V), 1e-15);
    ExpectCurve(stats.L(), want.L, "L");
    ExpectCurve(stats.Lgd(), want.Lgd, "Lgd");
    ExpectCurve(stats.PCF(), want.PCF, "PCF");
    ExpectCurve(stats.PCFgd(), want.PCFgd, "PCFgd");
    ExpectCurve(stats.MCF(), want.MCF, "MCF");
    ExpectCurve(stats.MCF3(), want.MCF3, "MCF3");
    ExpectCurve(stats.MCFgd(), want.MCFgd, "MCFgd");
    ExpectCurve(stats.MCF3gd(), want.MCF3gd, "MCF3gd");
    // The kernel reaches pairs at some distances, so the test means something.
    EXPECT_GT(*std::max_element(want.PCF.begin(), want.PCF.end()), 0);
    EXPECT_GT(*std::max_element(want.MCF3gd.begin(), want.MCF3gd.end()), 0);

    ASSERT_FALSE(e.host.setups.empty());
    EXPECT_EQ(e.host.setups.front().progMessage, "Calculating L, PCF, MCF...");
    EXPECT_EQ(e.host.setups.front().max, 40);
}

// Each of the two options is switched on alone, beside the case with both off.
INSTANTIATE_TEST_SUITE_P(Marks, CurvesOnABox,
                         ::testing::Values(CurveCase{false, false}, CurveCase{true, false},
                                           CurveCase{false, true}));

// A workspace keeps its storage and ladder from a call on another dataset
// with other test distances; the curves are those of a fresh one.
TEST(CorrelationWorkspace, CarriesNothingIntoTheNextCall) {
    struct Case {
        int crystals;
        unsigned seed;
        short n;
        double step;
    };
    // Everything but the workspace is built anew in each call, so a difference between two calls
    // with the same case can come only from what the workspace carried.
    auto curves = [](const Case& c, CorrelationWorkspace& workspace) {
        Engine e;
        BoxDataset data(c.crystals, c.seed);
        auto region = MakeRPRegion(data.center, data.dim);
        for (const Crystal& xl : data.xls) region->crystals->PushXl(xl);
        region->crystals->RebuildList();
        Stats stats(true);
        stats.intensity = c.crystals / (data.dim.x * data.dim.y * data.dim.z);
        stats.numXlsUsed = static_cast<std::int16_t>(c.crystals);
        stats.meanRadiusCF = 0.2;
        stats.SetCFParams(c.n, false);
        for (int i = 1; i <= c.n; ++i)
            stats.testDistances[static_cast<std::size_t>(i)] = i * c.step;
        ComputeCFs_Both(e.calc->context, CorrelationOptionsFrom(e.calc->context.prefs), stats,
                        *region, nullptr, workspace);
        // Bit patterns, so that equal not-a-numbers compare equal.
        std::vector<std::uint64_t> bits;
        for (const std::vector<double>* curve :
             {&stats.L(), &stats.Lgd(), &stats.PCF(), &stats.MCF(), &stats.MCF3(), &stats.PCFgd(),
              &stats.MCFgd(), &stats.MCF3gd()})
            for (const double v : *curve) bits.push_back(std::bit_cast<std::uint64_t>(v));
        return bits;
    };
    // The large case has more crystals and more distances, so storage it leaves behind is longer
    // than the small case fills, and stale entries would have room to show.
    const Case large{60, 7, 16, 0.1}, small{25, 9, 12, 0.13};
    CorrelationWorkspace fresh, carried;
    const auto want = curves(small, fresh);
    // The curves are not needed; the call only fills `carried` with another dataset's state.
    curves(large, carried);
    EXPECT_EQ(curves(small, carried), want);
    EXPECT_EQ(curves(small, carried), want);  // the same ladder again
}

// In a slab thinner than twice the first test distance no centre is far
// enough from the border: Lgd stays 0, the guard pair correlations have no
// centres to average over (not a number) and MCF3gd keeps its 0.
TEST(CurvesGuardArea, NoCentreFarEnoughFromTheBorder) {
    Engine e;
    // The slab is 0.2 thick, so no centre is more than 0.1 from a face, less than the first test
    // distance of 0.15.
    auto region = MakeRPRegion({5, 5, 0.1}, {10, 10, 0.2});
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0, 10), uz(0, 0.2);
    for (int i = 0; i < 60; ++i) {
        Crystal xl;
        xl.center = {u(gen), u(gen), uz(gen)};
        xl.r = 0.05;
        xl.vext = 4.1887902047863905 * xl.r * xl.r * xl.r;
        region->crystals->PushXl(xl);
    }
    region->crystals->RebuildList();
    Stats stats(true);
    // The volume is 10 x 10 x 0.2 = 20.
    stats.intensity = 60 / 20.0;
    stats.numXlsUsed = 60;
    stats.meanRadiusCF = 0.05;
    stats.SetCFParams(10, true);
    for (int i = 1; i <= 10; ++i) stats.testDistances[static_cast<std::size_t>(i)] = 0.15 * i;

    ComputeCFs_Both(e.calc->context, CorrelationOptionsFrom(e.calc->context.prefs), stats, *region,
                    nullptr);

    bool anyPCF = false;
    for (int l = 1; l <= 10; ++l) {
        const std::size_t i = static_cast<std::size_t>(l);
        EXPECT_EQ(stats.Lgd()[i], 0) << l;
        EXPECT_TRUE(std::isnan(stats.PCFgd()[i])) << l;
        EXPECT_TRUE(std::isnan(stats.MCFgd()[i])) << l;
        EXPECT_EQ(stats.MCF3gd()[i], 0) << l;
        EXPECT_TRUE(std::isfinite(stats.L()[i])) << l;
        // One distance with pairs in reach is enough; without any, the guard results above would
        // say nothing about missing centres.
        anyPCF = anyPCF || stats.PCF()[i] > 0;
    }
    EXPECT_TRUE(anyPCF);
    EXPECT_EQ(VolumeMinusGuard(e.calc->context, *region, nullptr, 0.15, e.prefs.MCReps), 0);
}

TEST(Kernel, Epanecnikov) {
    // At 0 the kernel has its peak, 0.75 / 0.5 = 1.5; halfway out it is 1 - 0.5 squared = 0.75 of
    // that, on both sides. It is 0 at the edge, and beyond it, where the parabola alone would be
    // negative.
    EXPECT_DOUBLE_EQ(Epanecnikov(0.5, 0), 1.5);
    EXPECT_DOUBLE_EQ(Epanecnikov(0.5, 0.25), 1.5 * 0.75);
    EXPECT_DOUBLE_EQ(Epanecnikov(0.5, -0.25), 1.5 * 0.75);
    EXPECT_EQ(Epanecnikov(0.5, 0.5), 0);
    EXPECT_EQ(Epanecnikov(0.5, 0.51), 0);
}

}  // namespace
}  // namespace korvale
