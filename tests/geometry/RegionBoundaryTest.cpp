// The crystals that fix a region drawn around the data, and the point test
// that keeps a hull's boundary centres inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "HullChecks.h"
#include "RegionFixture.h"
#include "engine/StatedBounds.h"
#include "geometry/RegionBoundary.h"
#include "io/HullExport.h"

namespace korvale::testing {
namespace {

class RegionBoundaryTest : public ::testing::Test, protected RegionFixture {
  protected:
    std::unique_ptr<BoundingBox> Hull(const std::vector<Point3DFloat>& pts) {
        auto region = Region(pts);
        FindSampleRegion(calc->context, *region, ExportBoxData, false);
        return region;
    }
};

std::vector<std::size_t> Indices(std::size_t from, std::size_t to) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(i);
    return out;
}

TEST_F(RegionBoundaryTest, AHullIsFixedByItsCornersAndHoldsItsFaces) {
    std::vector<Point3DFloat> pts;
    for (int i = 0; i < 8; ++i)
        pts.push_back({(i & 1) ? 2.0 : 0, (i & 2) ? 2.0 : 0, (i & 4) ? 2.0 : 0});
    // Points in the middle of faces lie on the boundary without being corners.
    for (const Point3DFloat& p : std::vector<Point3DFloat>{{1, 1, 0}, {0, 1, 1}, {1, 2, 1}})
        pts.push_back(p);
    for (const Point3DFloat& p : RandomPoints(3, 40, {0.1, 0.1, 0.1}, {1.9, 1.9, 1.9}))
        pts.push_back(p);
    auto r = Hull(pts);
    // The corners, and a face point only where the builder made it a vertex
    // of its face's triangles (it is on the boundary either way).
    const std::vector<std::size_t> fixed = CrystalsFixingRegion(*r, PrimitiveOptionsFrom(prefs));
    const std::vector<std::size_t> corners(fixed.begin(), fixed.begin() + 8);
    EXPECT_EQ(corners, Indices(0, 8));
    EXPECT_LE(fixed.back(), 10u);
    for (const Point3DFloat& p : pts) EXPECT_TRUE(CentreInRegion(*r, p)) << p.x << " " << p.y;
    // A relative tolerance, not a margin: a micrometre outside is outside.
    EXPECT_FALSE(CentreInRegion(*r, {1, 1, -1e-6}));
    EXPECT_FALSE(CentreInRegion(*r, {2.001, 1, 1}));
}

TEST_F(RegionBoundaryTest, EveryCentreOnASphereIsAVertexAndInside) {
    // All points are hull vertices; rounding puts some a hair outside the
    // facets that hold them, which the point test alone drops.
    std::mt19937 gen(11);
    std::normal_distribution<double> normal;
    std::vector<Point3DFloat> pts;
    for (int i = 0; i < 300; ++i) {
        Point3DFloat p(normal(gen), normal(gen), normal(gen));
        const double len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        pts.push_back(Point3DFloat(1.3, 0.7, 2.1) + p / len * 0.37);
    }
    auto r = Hull(pts);
    EXPECT_EQ(CrystalsFixingRegion(*r, PrimitiveOptionsFrom(prefs)), Indices(0, pts.size()));
    int dropped = 0;
    for (const Point3DFloat& p : pts) {
        EXPECT_TRUE(CentreInRegion(*r, p));
        if (!r->PointInBox(p, 0)) ++dropped;
    }
    RecordProperty("dropped_by_the_plain_point_test", dropped);
}

TEST_F(RegionBoundaryTest, AFittedPrimitiveIsFixedByItsExtremeCentres) {
    const std::vector<Point3DFloat> pts = RandomPoints(5, 60, {0, 0, 0}, {3, 2, 1});
    auto arg = [&](auto key, bool largest) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            if (largest ? key(pts[i]) > key(pts[best]) : key(pts[i]) < key(pts[best])) best = i;
        return best;
    };
    const auto x = [](const Point3DFloat& p) { return p.x; };
    const auto y = [](const Point3DFloat& p) { return p.y; };
    const auto z = [](const Point3DFloat& p) { return p.z; };
    const Point3DFloat axis(1.4, 1.1, 0.5);
    const auto radial = [&](const Point3DFloat& p) {
        return std::hypot(p.x - axis.x, p.y - axis.y);
    };
    auto sorted = [](std::vector<std::size_t> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    const std::vector<std::size_t> prism = sorted(
        {arg(x, false), arg(x, true), arg(y, false), arg(y, true), arg(z, false), arg(z, true)});
    const std::vector<std::size_t> cylinder =
        sorted({arg(z, false), arg(z, true), arg(radial, true)});

    struct Case {
        const char* what;
        int shape;
        bool cylinderRegion, exscribed;
        double shrink;
        std::vector<std::size_t> fixed;
    };
    const std::vector<Case> cases = {
        {"fitted prism", 1, false, true, 0, prism},
        {"fitted cylinder", 2, true, true, 0, cylinder},
        {"inscribed prism", 1, false, false, 0, {}},
        {"shrunk prism", 1, false, true, 0.01, {}},
        {"stated prism", 0, false, true, 0, {}},
        {"stated cylinder", 0, true, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Region(pts);
        r->center.point = axis;
        if (c.cylinderRegion)
            r->become<Cylinder>();
        else
            r->become<RectPrism>();
        PrimitiveOptions options;
        options.sampleShape = static_cast<std::int16_t>(c.shape);
        options.exscribed = c.exscribed;
        options.shrink = c.shrink;
        EXPECT_EQ(CrystalsFixingRegion(*r, options), c.fixed);
    }
}

}  // namespace
}  // namespace korvale::testing
