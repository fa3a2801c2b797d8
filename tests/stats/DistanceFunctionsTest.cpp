// G, F and J: the estimators on patterns worked by hand, the indexed nearest
// distances against the scans, and Poisson patterns in every kind of region.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ParallelFor.h"
#include "core/Rand48.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/DistanceFunctions.h"
#include "stats/EnvelopeData.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

constexpr double kInf = INFINITY;
constexpr double kNaN = NAN;

struct Engine {
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    RunContext context{&host, prefs};
};

// An RP box from lo to hi holding crystals at the given centres.
std::unique_ptr<BoundingBox> Box(Point3DFloat lo, Point3DFloat hi,
                                 const std::vector<Point3DFloat>& centres = {}) {
    auto region = std::make_unique<BoundingBox>();
    region->become<RectPrism>();
    region->center = NumberedPt((lo + hi) / 2, -1);
    region->as<RectPrism>().dimensions = hi - lo;
    region->crystals = std::make_unique<CrystalArray>(kRegionCapacity);
    for (const Point3DFloat& c : centres) {
        Crystal xl;
        xl.center = c;
        xl.r = 0.01;
        region->crystals->PushXl(xl);
    }
    return region;
}

// The twelve triangles of the box lo .. hi as a facet set (a hull), with an
// exscribed cube around it.
std::unique_ptr<BoundingBox> FacetBox(Point3DFloat lo, Point3DFloat hi) {
    auto region = std::make_unique<BoundingBox>();
    region->become<FacetSet>();
    region->center = NumberedPt((lo + hi) / 2, -1);
    auto corner = [&](int i) {
        return NumberedPt(
            Point3DFloat((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z),
            static_cast<std::int16_t>(i));
    };
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : faces)
        for (const auto& t :
             {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            Side s(corner(t[0]), corner(t[1]), corner(t[2]));
            region->AlignSide(s);
            region->PushSide(s);
        }
    region->MakeAllInVects();
    region->exscribedBox = std::make_unique<SideSet>();
    region->exscribedBox->SetShape(
        Cube{2 * std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z))});
    region->exscribedBox->center = region->center;
    region->crystals = std::make_unique<CrystalArray>(kRegionCapacity);
    return region;
}

std::unique_ptr<BoundingBox> CylinderRegion(Point3DFloat c, double rad, double ht) {
    auto region = std::make_unique<BoundingBox>();
    region->SetShape(Cylinder{rad, ht});
    region->center = NumberedPt(c, -1);
    region->crystals = std::make_unique<CrystalArray>(kRegionCapacity);
    return region;
}

// A holes file of spheres (centre, radius) read into a hole set.
struct Holes {
    testing::TempDir dir;
    std::unique_ptr<stringFile> file;
    std::unique_ptr<HoleSet> set;
    Holes(RunContext& context, const std::vector<std::array<double, 4>>& spheres) {
        std::string text = "Holes\nholes\nNumber of crystals:\t" + std::to_string(spheres.size()) +
                           "\nTotal volume:\t1\n";
        int n = 0;
        for (const auto& s : spheres)
            text += std::to_string(++n) + "\t" + std::to_string(s[0]) + "\t" +
                    std::to_string(s[1]) + "\t" + std::to_string(s[2]) + "\t" +
                    std::to_string(s[3]) + "\t0\t0\n";
        file = std::make_unique<stringFile>(false, dir.write("holes.Int", text));
        set = ReadHoleSet(context, 100, *file);
    }
};

void ExpectCurve(const std::vector<double>& got, const std::vector<double>& want,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t j = 0; j < want.size(); ++j) {
        if (std::isnan(want[j]))
            EXPECT_TRUE(std::isnan(got[j])) << what << " at " << j << ": " << got[j];
        else
            EXPECT_NEAR(got[j], want[j], 1e-12) << what << " at " << j;
    }
}

// Five crystals in the box 0 .. 10:
//   A (1,5,5)  B (2,5,5): each other's neighbours at 1; borders 1 and 2
//   C (5,5,5)  D (5,5,8): each other's neighbours at 3; borders 5 and 2
//   E (8,2,2): nearest C at sqrt(27) = 5.196; border 2
// D and E have their neighbours beyond their borders and count only in the
// border form's denominators.
TEST(DistanceFunctions, NearestNeighbourEstimatesOfAHandfulOfCrystals) {
    Engine e;
    auto box =
        Box({0, 0, 0}, {10, 10, 10}, {{1, 5, 5}, {2, 5, 5}, {5, 5, 5}, {5, 5, 8}, {8, 2, 2}});
    const std::vector<Crystal>& xls = box->crystals->xls;
    std::vector<double> border;
    for (const Crystal& xl : xls) border.push_back(BorderDistance(*box, nullptr, xl.center));
    EXPECT_EQ(border, (std::vector<double>{1, 2, 5, 2, 2}));

    for (const bool straightforward : {true, false}) {
        const std::vector<double> nearest =
            NearestNeighbourDistances(xls, border, {nullptr, straightforward});
        EXPECT_EQ(nearest, (std::vector<double>{1, 1, 3, kInf, kInf})) << straightforward;
    }

    const std::vector<double> nearest = {1, 1, 3, kInf, kInf};
    const std::vector<double> r = {0, 1, 2, 3, 6};
    // Border form: r = 1: A and B of all five; r = 2: B of B, C, D, E;
    // r = 3: C of C; r = 6: nothing left to count.
    ExpectCurve(ReducedSampleEstimate(nearest, border, r), {0, 0.4, 0.25, 1, NAN}, "G_rs");
    // Hanisch: weights 1 / (10 - 2d)^3, 1/512 for A and B, 1/64 for C.
    const double ab = 2.0 / 512, c = 1.0 / 64;
    const ErodedVolume volume = RegionErodedVolume(*box, nullptr, TestGrid{});
    EXPECT_DOUBLE_EQ(volume(1), 512);
    ExpectCurve(HanischEstimate(nearest, border, volume, r),
                {0, ab / (ab + c), ab / (ab + c), 1, 1}, "G_han");
}

// The box 0 .. 4 with 64 cells: test points at 0.5, 1.5, 2.5, 3.5 on every
// axis, 56 of them 0.5 from a face and the 8 inner ones 1.5. One crystal at
// the inner point (1.5, 1.5, 1.5): the inner points lie at 0, 1 (three),
// sqrt(2) (three) and sqrt(3) from it, the outer ones beyond their borders.
TEST(DistanceFunctions, EmptySpaceEstimatesOnAGridSmallEnoughToCount) {
    Engine e;
    auto box = Box({0, 0, 0}, {4, 4, 4}, {{1.5, 1.5, 1.5}});
    const TestGrid grid = MakeTestGrid(*box, nullptr, 64, nullptr);
    EXPECT_EQ(grid.CellCount(), 64u);
    EXPECT_DOUBLE_EQ(grid.cellVolume, 1);
    ASSERT_EQ(grid.points.size(), 64u);
    EXPECT_EQ(grid.points[1].z, 1.5);  // z runs fastest
    EXPECT_EQ(std::count(grid.border.begin(), grid.border.end(), 1.5), 8);
    EXPECT_EQ(std::count(grid.border.begin(), grid.border.end(), 0.5), 56);

    const std::vector<double> r = {0, 0.5, 1, 1.5, 2};
    const DistanceCurves curves =
        EstimateDistanceFunctions(box->crystals->xls, *box, nullptr, grid, r, {nullptr, false});
    // r = 0 and 0.5: the one point at the crystal among all 64; r = 1: 4 of
    // the 8 inner points, r = 1.5: 7 of them; r = 2: no point that far in.
    ExpectCurve(curves[kFrs], {1.0 / 64, 1.0 / 64, 0.5, 7.0 / 8, NAN}, "F_rs");
    // Chiu-Stoyan: weights 1 / (4 - 2d)^3.
    const double w0 = 1.0 / 64, w1 = 3.0 / 8, w2 = 3 / std::pow(4 - 2 * std::sqrt(2.0), 3);
    const double all = w0 + w1 + w2;
    ExpectCurve(curves[kFcs], {w0 / all, w0 / all, (w0 + w1) / all, 1, 1}, "F_cs");
    // One crystal: no neighbour, G is 0 wherever it is defined.
    ExpectCurve(curves[kGrs], {0, 0, 0, 0, NAN}, "G_rs");
    ExpectCurve(curves[kJrs], {1 / (1 - 1.0 / 64), 1 / (1 - 1.0 / 64), 2, 8, NAN}, "J_rs");
}

// The test grid holds about the cells asked for whatever the box's shape:
// a flat slab or a needle (an outlying coordinate) gives its short axes one
// cell each and the long ones the whole count, never the count times the
// factor by which the short axes fall short.
TEST(DistanceFunctions, TheTestGridKeepsItsCountWhateverTheBoxShape) {
    Engine e;
    struct Case {
        const char* name;
        Point3DFloat high;
        int cells[3];  // 0: not checked
    } cases[] = {
        {"cube", {4, 4, 4}, {64, 64, 64}},
        {"slab", {1e6, 1e6, 3}, {512, 512, 1}},
        {"needle", {1e6, 3, 3}, {262144, 1, 1}},
        {"flat, one axis short", {1e4, 3e3, 1}, {0, 0, 1}},
        {"far stated bounds", {1e30, 1e30, 1e-3}, {512, 512, 1}},
    };
    const std::size_t target = kTestGridCells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = Box({0, 0, 0}, c.high, {{c.high.x / 2, c.high.y / 2, c.high.z / 2}});
        const TestGrid grid = MakeTestGrid(*box, nullptr, target, nullptr);
        for (int a = 0; a < 3; ++a)
            if (c.cells[a] != 0) {
                EXPECT_EQ(grid.cells[a], c.cells[a]) << a;
            }
        EXPECT_LE(grid.CellCount(), 2 * target);
        EXPECT_GE(grid.CellCount(), target / 2);
    }
}

// The indexed searches (the lines of test points, their fallbacks, the
// rings around crystals) find exactly the scans' distances, on any number of
// threads: a clustered pattern leaves many test points far from every
// crystal.
TEST(DistanceFunctions, IndexedDistancesEqualTheScans) {
    Engine e;
    Rand48 rng(77);
    std::vector<Point3DFloat> centres;
    for (int cluster = 0; cluster < 12; ++cluster) {
        const Point3DFloat c(1 + 8 * rng.Next(), 1 + 3 * rng.Next(), 1 + 8 * rng.Next());
        for (int k = 0; k < 40; ++k)
            centres.emplace_back(c.x + 0.6 * (rng.Next() - 0.5), c.y + 0.6 * (rng.Next() - 0.5),
                                 c.z + 0.6 * (rng.Next() - 0.5));
    }
    auto box = Box({0, 0, 0}, {10, 5, 10}, centres);
    Holes holes(e.context, {{5, 2.5, 5, 1.2}});
    const TestGrid grid = MakeTestGrid(*box, holes.set.get(), 20000, nullptr);
    const std::vector<Crystal>& xls = box->crystals->xls;
    std::vector<double> border;
    for (const Crystal& xl : xls)
        border.push_back(BorderDistance(*box, holes.set.get(), xl.center));

    const auto scanG = NearestNeighbourDistances(xls, border, {nullptr, true});
    const auto scanF = NearestCentreDistances(grid.points, grid.border, xls, {nullptr, true});
    WorkerPool pool(3);
    for (WorkerPool* threads : {static_cast<WorkerPool*>(nullptr), &pool}) {
        EXPECT_EQ(NearestNeighbourDistances(xls, border, {threads, false}), scanG);
        EXPECT_EQ(NearestCentreDistances(grid.points, grid.border, xls, {threads, false}), scanF);
        const TestGrid again = MakeTestGrid(*box, holes.set.get(), 20000, threads);
        ASSERT_EQ(again.points.size(), grid.points.size());
        for (std::size_t i = 0; i < grid.points.size(); ++i)
            ASSERT_TRUE(again.points[i].x == grid.points[i].x &&
                        again.points[i].y == grid.points[i].y &&
                        again.points[i].z == grid.points[i].z)
                << i;
        EXPECT_EQ(again.border, grid.border);
    }
    // Unbounded borders: every point asks for its true nearest distance.
    const std::vector<double> open(grid.points.size(), kInf);
    EXPECT_EQ(NearestCentreDistances(grid.points, open, xls, {&pool, false}),
              NearestCentreDistances(grid.points, open, xls, {nullptr, true}));

    // Crystals in one corner of the box only: most test points lie beyond
    // their borders from every crystal, some just within them.
    std::vector<Point3DFloat> corner;
    for (int k = 0; k < 300; ++k)
        corner.emplace_back(2 * rng.Next(), 2 * rng.Next(), 2 * rng.Next());
    auto sparse = Box({0, 0, 0}, {10, 10, 10}, corner);
    const TestGrid wide = MakeTestGrid(*sparse, nullptr, 20000, nullptr);
    const auto far =
        NearestCentreDistances(wide.points, wide.border, sparse->crystals->xls, {nullptr, true});
    EXPECT_EQ(
        NearestCentreDistances(wide.points, wide.border, sparse->crystals->xls, {&pool, false}),
        far);
    EXPECT_GT(std::count(far.begin(), far.end(), kInf), 10000);
    EXPECT_LT(std::count(far.begin(), far.end(), kInf), static_cast<long>(far.size()) - 200);
}

// Poisson patterns of a few thousand crystals in every kind of region: G
// and F near 1 - exp(-4/3 π λ r³), J near 1 at short range.
TEST(DistanceFunctions, PoissonPatternsInEveryRegion) {
    struct Case {
        const char* name;
        int region;  // 0 prism, 1 cylinder, 2 facet set, 3 prism with holes
    };
    for (const Case& c :
         {Case{"prism", 0}, Case{"cylinder", 1}, Case{"hull", 2}, Case{"holes", 3}}) {
        Engine e;
        std::unique_ptr<BoundingBox> region;
        if (c.region == 1)
            region = CylinderRegion({2.5, 2.5, 2.5}, 2.5, 5);
        else if (c.region == 2)
            region = FacetBox({0, 0, 0}, {5, 5, 5});
        else
            region = Box({0, 0, 0}, {5, 5, 5});
        std::unique_ptr<Holes> holes;
        if (c.region == 3)
            holes = std::make_unique<Holes>(e.context, std::vector<std::array<double, 4>>{
                                                           {1.5, 1.5, 2.5, 1}, {3.6, 3.4, 3, 0.8}});
        const HoleSet* holeSet = holes ? holes->set.get() : nullptr;

        // Uniform points of the region at intensity 30.
        Rand48 rng(4242 + c.region);
        const double lambda = 30;
        const int draws = static_cast<int>(lambda * 125);
        for (int k = 0; k < draws; ++k) {
            const Point3DFloat p(5 * rng.Next(), 5 * rng.Next(), 5 * rng.Next());
            if (!region->PointInBox(p, 0) || (holeSet && holeSet->PointInHole(p))) continue;
            Crystal xl;
            xl.center = p;
            xl.r = 0.01;
            region->crystals->PushXl(xl);
        }
        ASSERT_GT(region->crystals->size(), 1500u) << c.name;
        const double meanSeparation = 0.554 / std::cbrt(lambda);
        const auto results = MeasureDistanceFunctions(*region, holeSet, meanSeparation, lambda,
                                                      {nullptr, false}, 1 << 15);
        const std::vector<double>& r = results->r;
        ASSERT_EQ(r.size(), 65u);
        EXPECT_DOUBLE_EQ(r.back(), 3 * meanSeparation);
        const std::vector<double> poisson = PoissonDistribution(lambda, r);
        for (std::size_t j = 0; j < r.size(); ++j) {
            if (poisson[j] > 0.97) break;  // the border forms run out of points
            for (const int k : {kGrs, kGhan, kFrs, kFcs})
                EXPECT_NEAR(results->measured[static_cast<std::size_t>(k)][j], poisson[j], 0.05)
                    << c.name << " " << kDistanceEstimateNames[k] << " r " << r[j];
            if (poisson[j] < 0.5) {
                EXPECT_NEAR(results->measured[kJrs][j], 1, 0.12) << c.name << " J_rs r " << r[j];
            }
        }
    }
}

TEST(DistanceFunctions, DistancesRunToThreeMeanSeparations) {
    const std::vector<double> r = DistanceFunctionDistances(0.64);
    ASSERT_EQ(r.size(), 65u);
    EXPECT_EQ(r[0], 0);
    EXPECT_DOUBLE_EQ(r[64], 1.92);
    EXPECT_DOUBLE_EQ(r[1], 0.03);
    for (const double bad : {0.0, -1.0, kNaN, kInf})
        EXPECT_TRUE(DistanceFunctionDistances(bad).empty());
}

TEST(DistanceFunctions, JIsMissingWhereEitherEstimateIs) {
    ExpectCurve(JEstimate({0, 0.5, NAN, 0.2}, {0, 0.75, 0.1, 1}), {1, 2, NAN, NAN}, "J");
}

// The limits take the same ranks as the other envelopes' limits, over the
// simulations in which the estimate is defined.
TEST(DistanceFunctions, EnvelopeLimitsFollowTheOtherEnvelopesRankRule) {
    Rand48 rng(5);
    for (const std::int16_t runs : {1, 3, 19, 100}) {
        for (const std::int16_t confidence : {50, 90, 96, 99}) {
            EnvelopeData data(runs, 1);
            std::vector<double> values;
            for (int run = 1; run <= runs; ++run) {
                values.push_back(rng.Next());
                data.sets[static_cast<std::size_t>(run)].curves[0][1] = values.back();
            }
            double lower = 0, upper = 0;
            data.GetMinAndMax(1, 0, confidence, lower, upper);
            const auto [lo, hi] = ConfidenceLimits(values, confidence);
            EXPECT_EQ(lo, lower) << runs << " runs at " << confidence;
            EXPECT_EQ(hi, upper) << runs << " runs at " << confidence;
        }
    }
    DistanceFunctionResults results;
    for (const double v : {0.2, kNaN, 0.4, 0.9}) {
        DistanceCurves sim;
        sim[kGrs] = {v};
        results.simulations.push_back(sim);
    }
    EXPECT_EQ(results.Envelope(kGrs, 0, false, 96), std::make_pair(0.2, 0.9));
    const auto [mean, sd] = results.Envelope(kGrs, 0, true, 96);
    EXPECT_DOUBLE_EQ(mean, 0.5);
    EXPECT_NEAR(sd, std::sqrt(0.26 / 2), 1e-12);
    EXPECT_TRUE(std::isnan(results.Envelope(kGhan, 0, false, 96).first));
}

}  // namespace
}  // namespace korvale
