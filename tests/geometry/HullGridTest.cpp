// The hull's classification grid against the facet loops it stands in for:
// the point test of the facet set, the region's test with its companions
// (also as the translation corrections ask it, through the wide frame and
// the details of the cells the surface crosses) and the nearest-side
// distance must give the very same answers (errors included) for points on
// facets, at vertices, a hair to either side of the surface and anywhere
// else, with the region in place and translated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RegionFixture.h"
#include "engine/StatedBounds.h"
#include "geometry/HullGrid.h"
#include "io/IntegrateReader.h"

namespace korvale {
namespace {

using testing::RegionFixture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 0 or 1 for an answer, 2 for the facet test's arc-cosine error.
template <class Test>
int Outcome(Test&& test) {
    try {
        return test() ? 1 : 0;
    } catch (const Point3DFloat::TrigErr&) {
        return 2;
    }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The example hull region (companions from the hull builder), and variants
// of it without a quick-accept shape and with an octahedron for one.
class HullGridTest : public ::testing::Test {
  protected:
    RegionFixture fixture;
    std::unique_ptr<BoundingBox> hull;

    void SetUp() override {
        stringFile file(false, std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int");
        hull = std::make_unique<BoundingBox>(ReadRegion(fixture.calc->context, file));
        FindSampleRegion(fixture.calc->context, *hull, nullptr, false);
        ASSERT_TRUE(hull->is<FacetSet>());
        ASSERT_TRUE(hull->inscribedBox && hull->exscribedBox);
    }

    std::vector<std::unique_ptr<BoundingBox>> Variants() const {
        std::vector<std::unique_ptr<BoundingBox>> out;
        out.push_back(std::make_unique<BoundingBox>(*hull));
        auto bare = std::make_unique<BoundingBox>(*hull);
        bare->inscribedBox.reset();
        out.push_back(std::move(bare));
        auto octahedron = std::make_unique<BoundingBox>(*hull);
        octahedron->inscribedBox = std::make_unique<SideSet>();
        testing::MakeOctahedronFacets(*octahedron->inscribedBox, hull->center.point, 0.5);
        out.push_back(std::move(octahedron));
        return out;
    }

    // The points a test should know: every vertex, edge midpoint and facet
    // centre, each also nudged along the in-vector by a range of hairs, the
    // companions' corners, and points that are no points at all.
    static std::vector<Point3DFloat> TablePoints(const BoundingBox& region) {
        std::vector<Point3DFloat> base;
        for (const Side& s : region.sides()) {
            const Point3DFloat a = s.pt1.point, b = s.pt2.point, c = s.pt3.point;
            base.insert(base.end(),
                        {a, b, c, (a + b) / 2, (b + c) / 2, (a + c) / 2, (a + b + c) / 3});
        }
        std::vector<Point3DFloat> points;
        const double hairs[] = {0, 1e-170, 1e-15, 1e-12, 1e-10, 1e-9, 1e-8, 1e-6, 1e-3};
        for (std::size_t i = 0; i < base.size(); ++i) {
            const Point3DFloat n = region.sides()[i / 7].inVect;
            for (double hair : hairs) {
                points.push_back(base[i] + n * hair);
                points.push_back(base[i] - n * hair);
            }
        }
        for (const SideSet* cube : {region.exscribedBox.get(), region.inscribedBox.get()}) {
            if (!cube || !cube->is<Cube>()) continue;
            const double h = cube->as<Cube>().sideLen / 2;
            for (int corner = 0; corner < 8; ++corner)
                for (double hair : {0.0, 1e-12, -1e-12})
                    points.push_back(cube->center.point +
                                     Point3DFloat(corner & 1 ? h + hair : -h - hair,
                                                  corner & 2 ? h + hair : -h - hair,
                                                  corner & 4 ? h + hair : -h - hair));
        }
        points.insert(points.end(), {region.center.point,
                                     {kNaN, 1, 1},
                                     {kInf, 0, 0},
                                     {-kInf, -kInf, -kInf},
                                     {1e300, -1e300, 0},
                                     {0, 0, 0}});
        return points;
    }

    // Points near the surface: random spots of random facets, moved off
    // their planes by distances from 1e-14 to 1e-2 either way.
    static std::vector<Point3DFloat> NearSurface(const BoundingBox& region, std::size_t n) {
        std::mt19937_64 gen(20261231);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Point3DFloat> points;
        for (std::size_t i = 0; i < n; ++i) {
            const Side& s = region.sides()[gen() % region.sides().size()];
            double u = unit(gen), v = unit(gen);
            if (u + v > 1) u = 1 - u, v = 1 - v;
            const Point3DFloat on =
                s.pt1.point + (s.pt2.point - s.pt1.point) * u + (s.pt3.point - s.pt1.point) * v;
            const double away = std::pow(10.0, -14 + 12 * unit(gen)) * (gen() % 2 ? 1 : -1);
            points.push_back(on + s.inVect * away);
        }
        return points;
    }

    // Uniform points of the quick-reject cube, a little widened.
    static std::vector<Point3DFloat> InCube(const BoundingBox& region, std::size_t n) {
        std::mt19937_64 gen(7);
        std::uniform_real_distribution<double> unit(-0.55, 0.55);
        const double edge = region.exscribedBox->as<Cube>().sideLen;
        std::vector<Point3DFloat> points;
        for (std::size_t i = 0; i < n; ++i)
            points.push_back(region.exscribedBox->center.point +
                             Point3DFloat(unit(gen), unit(gen), unit(gen)) * edge);
        return points;
    }

    // The wide frame of the correction loops at p - offset, when it lies
    // there: a decided class must be the region's answer (no cell outside
    // the occupied ranges is anything but outside), and the detailed test
    // must answer as the region does.
    static bool WideFrameAgrees(const HullGrid& grid, const Point3DFloat& p,
                                const Point3DFloat& offset, int region) {
        const HullGrid::WideFrame frame = grid.RegionWideFrame();
        const Point3DFloat q = p - offset;
        const double qa[3] = {q.x, q.y, q.z}, lo[3] = {frame.lo.x, frame.lo.y, frame.lo.z},
                     inv[3] = {frame.inverse.x, frame.inverse.y, frame.inverse.z};
        double t[3];
        int cell[3];
        for (int a = 0; a < 3; ++a) {
            t[a] = (qa[a] - lo[a]) * inv[a] + 1 + frame.pad[a];
            if (!(t[a] >= 0 && t[a] < frame.limit[a])) return true;  // not in the frame
            cell[a] = static_cast<int>(t[a]);
        }
        const std::size_t at = (static_cast<std::size_t>(cell[0]) << HullGrid::kWideShiftX) +
                               (static_cast<std::size_t>(cell[1]) << HullGrid::kWideShiftY) +
                               static_cast<std::size_t>(cell[2]);
        const unsigned code = (frame.classes[at >> 2] >> (2 * (at & 3))) & 3u;
        bool occupied = true;
        for (int a = 0; a < 3; ++a)
            occupied =
                occupied && cell[a] >= frame.occupied[a][0] && cell[a] <= frame.occupied[a][1];
        if (!occupied && code != HullGrid::kWideOut) return false;
        if (code == HullGrid::kWideIn && region != 1) return false;
        if (code == HullGrid::kWideOut && region != 0) return false;
        return Outcome([&] { return grid.InRegionExactAtWide(t[0], t[1], t[2], p, offset); }) ==
               region;
    }

    // Every query of the grid against the region's own, at this offset.
    static void ExpectSameAnswers(const BoundingBox& region, const HullGrid& grid,
                                  const std::vector<Point3DFloat>& points, const char* what) {
        BoundingBox moved(region);
        int mismatches = 0;
        for (const Point3DFloat& offset :
             {Point3DFloat(), Point3DFloat(0.31, -0.22, 0.17), Point3DFloat(-1e-13, 0, 2e-9)}) {
            moved.SetOffset(offset);
            for (const Point3DFloat& q : points) {
                const Point3DFloat p = q + offset;
                const int answer = Outcome([&] { return moved.PointInBox(p, 0); });
                if (Outcome([&] { return grid.RawInside(p, offset); }) !=
                        Outcome([&] { return moved.RawPointInBox(p, 0); }) ||
                    Outcome([&] { return grid.InRegion(p, offset); }) != answer ||
                    !WideFrameAgrees(grid, p, offset, answer))
                    if (++mismatches <= 5)
                        ADD_FAILURE() << what << ": point (" << p.x << ", " << p.y << ", " << p.z
                                      << ") offset (" << offset.x << ", " << offset.y << ", "
                                      << offset.z << ")";
            }
        }
        for (const Point3DFloat& p : points) {
            const double d = region.NearestSideDist(p);
            if (!SameBits(grid.NearestSideDist(p), d) && ++mismatches <= 5)
                ADD_FAILURE() << what << ": distance at (" << p.x << ", " << p.y << ", " << p.z
                              << ")";
            for (const double v : {d, std::nextafter(d, -kInf), std::nextafter(d, kInf), d - 1e-9,
                                   d + 1e-9, 0.0, 0.2, kNaN}) {
                if (grid.NearestSideDistAtLeast(p, v) != (d >= v) ||
                    grid.NearestSideDistAbove(p, v) != (d > v))
                    if (++mismatches <= 5)
                        ADD_FAILURE() << what << ": distance bound " << v << " at (" << p.x << ", "
                                      << p.y << ", " << p.z << ")";
            }
        }
        EXPECT_EQ(mismatches, 0) << what;
    }
};

TEST_F(HullGridTest, AnswersLikeTheFacetLoopsOnFacetsAtVerticesAndAroundThem) {
    for (const auto& region : Variants()) {
        const HullGrid grid(*region);
        ASSERT_TRUE(grid.Usable());
        ExpectSameAnswers(*region, grid, TablePoints(*region), "table");
    }
}

TEST_F(HullGridTest, AnswersLikeTheFacetLoopsNearTheSurfaceAndAllOverTheCube) {
    for (const auto& region : Variants()) {
        const HullGrid grid(*region);
        ExpectSameAnswers(*region, grid, NearSurface(*region, 20000), "near the surface");
        ExpectSameAnswers(*region, grid, InCube(*region, 20000), "in the cube");
    }
}

// A facet whose first vertex lies beyond a later facet: a point a hair from
// that vertex makes the facet loop fail on the arc cosine before the later
// facet refuses the point, and the grid must fail the same way.
TEST_F(HullGridTest, KeepsTheLoopsErrorAtAVertexBeyondAnotherFacet) {
    SideSet set;
    testing::MakeUnitTetrahedron(set);
    Side stray(NumberedPt({2, 0.1, 0}, 9), NumberedPt({2, 1, 0}, 10), NumberedPt({2, 0, 1}, 11));
    stray.inVect = Point3DFloat(-0.6, 0, 0.8);
    set.sides().insert(set.sides().begin(), stray);
    const HullGrid grid(set);
    ASSERT_TRUE(grid.Usable());
    for (const double hair : {0.0, 1e-170, 1e-12}) {
        const Point3DFloat p(2, 0.1, hair);
        EXPECT_EQ(Outcome([&] { return grid.RawInside(p, Point3DFloat()); }),
                  Outcome([&] { return set.RawPointInBox(p, 0); }))
            << hair;
    }
    EXPECT_EQ(Outcome([&] { return set.RawPointInBox({2, 0.1, 1e-170}, 0); }), 2);
}

TEST_F(HullGridTest, DecidesMostCellsOutright) {
    const HullGrid grid(*hull);
    EXPECT_GT(grid.DecidedShare(), 0.9);
}

// Shapes the grid cannot vouch for still get the loops' answers: no facets
// at all, and a quick-accept shape of a kind the region never gets.
TEST_F(HullGridTest, ShapesItCannotServeAreLeftToTheLoops) {
    SideSet empty;
    EXPECT_FALSE(HullGrid(empty).Usable());
    EXPECT_EQ(HullGrid::ForRegion(empty), nullptr);

    BoundingBox odd(*hull);
    odd.inscribedBox->become<Cylinder>();
    const HullGrid grid(odd);
    EXPECT_FALSE(grid.Usable());
    EXPECT_EQ(HullGrid::ForRegion(odd), nullptr);
    for (const Point3DFloat& p : InCube(*hull, 2000)) {
        EXPECT_EQ(grid.RawInside(p, Point3DFloat()), hull->RawPointInBox(p, 0));
        EXPECT_TRUE(SameBits(grid.NearestSideDist(p), hull->NearestSideDist(p)));
    }

    // Companions displaced unlike the region: no shared grid for its tests.
    BoundingBox skewed(*hull);
    skewed.exscribedBox->offset = Point3DFloat(0.1, 0, 0);
    EXPECT_EQ(HullGrid::ForRegion(skewed), nullptr);
}

TEST_F(HullGridTest, SharesOneGridForTheSameShapeAndBuildsAnotherForAChangedOne) {
    BoundingBox copy(*hull);
    EXPECT_EQ(HullGrid::Shared(*hull), HullGrid::Shared(copy));
    copy.sides()[3].inVect.x = std::nextafter(copy.sides()[3].inVect.x, kInf);
    EXPECT_NE(HullGrid::Shared(*hull), HullGrid::Shared(copy));
}

}  // namespace
}  // namespace korvale
