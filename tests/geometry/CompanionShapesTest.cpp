// The companions of a facet-set region: the inscribed cube or octahedron
// and the enclosing cube, checked by their defining properties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RegionFixture.h"
#include "core/Errors.h"
#include "geometry/BoundingBox.h"

namespace korvale {
namespace {

using testing::MakeBoxFacets;
using testing::MakeOctahedronFacets;

// Builds small crystal regions by hand, gives them facets and extreme points without running the
// hull, and checks what BetterInscribedBox leaves in inscribedBox and exscribedBox. The cases are
// a box, an octahedron, a region with a stated shape and a flat one that must throw. Where no
// shape is stated, SetExtremes runs before BetterInscribedBox, since it fills the six extreme
// points a hull run would otherwise supply. CubeInsideFacets then holds a cube result against the
// region's own facets.
class CompanionShapesTest : public ::testing::Test, public testing::RegionFixture {
  protected:
    // Extreme points as the hull would find them: the crystal centres with
    // the smallest and largest coordinate on each axis.
    static void SetExtremes(BoundingBox& r) {
        const auto& xls = r.crystals->xls;
        NumberedPt* mins[3] = {&r.xMin, &r.yMin, &r.zMin};
        NumberedPt* maxs[3] = {&r.xMax, &r.yMax, &r.zMax};
        auto coord = [](const Point3DFloat& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
        // Both ends of an axis start at crystal 0, so the region needs at least one crystal. The
        // strict comparisons leave ties with the earlier crystal: when all z are 0, zMin and zMax
        // both stay at crystal 0.
        for (int k = 0; k < 3; ++k) {
            *mins[k] = *maxs[k] = NumberedPt(xls[0].center, 0);
            for (std::size_t i = 1; i < xls.size(); ++i) {
                if (coord(xls[i].center, k) < coord(mins[k]->point, k))
                    *mins[k] = NumberedPt(xls[i].center, static_cast<std::int16_t>(i));
                if (coord(xls[i].center, k) > coord(maxs[k]->point, k))
                    *maxs[k] = NumberedPt(xls[i].center, static_cast<std::int16_t>(i));
            }
        }
    }

    // Every corner of a cube companion inside the region's facets.
    static bool CubeInsideFacets(const BoundingBox& r, const SideSet& cube) {
        const double h = cube.as<Cube>().sideLen / 2;
        // The low three bits of i choose the signs of x, y and z: i = 5 gives (h, -h, h).
        for (int i = 0; i < 8; ++i) {
            Point3DFloat p = cube.center.point +
                             Point3DFloat((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
            if (!r.RawPointInBox(p, 0)) return false;
        }
        return true;
    }
};

TEST_F(CompanionShapesTest, BoxRegionGetsAnInscribedCubeAndAnEnclosingCube) {
    StartLog();
    auto region = Region({{-1, -1, -1},
                          {1, -1, -1},
                          {-1, 1, -1},
                          {1, 1, -1},
                          {-1, -1, 1},
                          {1, -1, 1},
                          {-1, 1, 1},
                          {1, 1, 1},
                          {0.2, 0.1, 0},
                          {-0.5, 0.3, 0.4}});
    MakeBoxFacets(*region, {-1, -1, -1}, {1, 1, 1});
    region->center = Point3DFloat(0, 0, 0);
    SetExtremes(*region);
    // This is the tolerance for both companions. With a smallest dimension of 2 it is 0.02, so the
    // inscribed side must exceed 1.96.
    const double d = region->GetMinDimension() / 100;
    region->BetterInscribedBox(calc->context.reporter);

    ASSERT_TRUE(region->inscribedBox && region->exscribedBox);
    const SideSet& in = *region->inscribedBox;
    EXPECT_TRUE(in.is<Cube>());  // 1.5 x 8 beats the octahedron's 4/3
    EXPECT_TRUE(CubeInsideFacets(*region, in));
    EXPECT_GT(in.as<Cube>().sideLen, 2 - 2 * d);

    const SideSet& out = *region->exscribedBox;
    EXPECT_TRUE(out.is<Cube>());
    EXPECT_TRUE(out.AllPointsInBox(*region->crystals));
    // The copy keeps the region's own cube unchanged. Losing a crystal after shrinking by d shows
    // that the enclosing cube is tight to within that step.
    SideSet smaller = out;
    smaller.as<Cube>().sideLen -= d;
    EXPECT_FALSE(smaller.AllPointsInBox(*region->crystals));

    calc->CloseLog();
    const std::string log = Log();
    for (const char* line :
         {"Making a BetterInscribedBox.\n", "\tThis box is a SidesBox.\n",
          "\tFound points for OctahedronBox:\t\t xMin = (",
          "\tFound inscribed CubeBox:\t\t center = (0.000000, 0.000000, 0.000000)\n",
          "\t Chose CubeBox.\n", "\tFound exscribed CubeBox:"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(CompanionShapesTest, OctahedronRegionKeepsAnOctahedron) {
    auto region = Region({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
    MakeOctahedronFacets(*region, {0, 0, 0}, 1);
    SetExtremes(*region);
    region->BetterInscribedBox(calc->context.reporter);
    ASSERT_TRUE(region->inscribedBox);
    const SideSet& oct = *region->inscribedBox;
    ASSERT_TRUE(oct.is<FacetSet>());
    ASSERT_EQ(oct.sides().size(), 8u);
    // It lies inside the region and accepts most of it.
    EXPECT_LE(oct.Volume(), region->Volume() + 1e-12);
    // The region's volume is 4/3, so the companion needs more than 1.2.
    EXPECT_GT(oct.Volume(), 0.9 * region->Volume());
    // On the region's facets |x| + |y| + |z| = 1. The first point sums to 0.9 and must fit even in
    // a slightly smaller companion; the second sums to 1.2 and lies outside.
    EXPECT_TRUE(oct.RawPointInBox({0.3, 0.3, 0.3}, 0));
    EXPECT_FALSE(oct.RawPointInBox({0.4, 0.4, 0.4}, 0));
}

TEST_F(CompanionShapesTest, StatedShapesGetNoCompanions) {
    StartLog();
    auto region = Region({{0, 0, 0}});
    region->become<RectPrism>();
    region->SetDimensions(1, 1, 1);
    // Companions are planted first, because the null checks below would otherwise pass even if the
    // call had cleared nothing.
    region->inscribedBox = std::make_unique<SideSet>();
    region->exscribedBox = std::make_unique<SideSet>();
    region->BetterInscribedBox(calc->context.reporter);
    EXPECT_FALSE(region->inscribedBox);
    EXPECT_FALSE(region->exscribedBox);
    calc->CloseLog();
    EXPECT_EQ(Log(), "Making a BetterInscribedBox.\n");
}

TEST_F(CompanionShapesTest, FlatRegionEndsWithAnErrorInsteadOfWalkingForever) {
    // All crystals in the plane z = 0: the extreme points span no height.
    auto region = Region({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    region->center = Point3DFloat(0.5, 0.5, 0);
    SetExtremes(*region);
    EXPECT_THROW(region->BetterInscribedBox(calc->context.reporter), MessageError);
}

}  // namespace
}  // namespace korvale
