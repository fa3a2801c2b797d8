// Holes: reading, strict membership, distances, removal of crystals.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "RegionFixture.h"
#include "core/Errors.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"

namespace korvale {
namespace {

class HoleSetTest : public ::testing::Test, public testing::RegionFixture {
  protected:
    std::unique_ptr<HoleSet> Holes(const std::string& crystalLines, int count) {
        input = std::make_unique<stringFile>(
            false,
            dir.write("holes.Int", "Holes\nholes\nNumber of crystals:\t" + std::to_string(count) +
                                       "\nTotal volume:\t1\n" + crystalLines));
        return ReadHoleSet(calc->context, 100, *input);
    }
    std::unique_ptr<stringFile> input;
};

TEST_F(HoleSetTest, MembershipIsStrictAndDistancesAreToTheSurface) {
    auto holes = Holes("1 0 0 0 1 0 0\n2 5 0 0 2 0 0\n", 2);
    const struct {
        Point3DFloat p;
        bool in;
        double dist;
    } cases[] = {
        {{0, 0, 0}, true, -1},  // first hole's centre
        {{5, 0, 0}, true, -2},  // the deeper hole wins
        {{1, 0, 0}, false, 0},  // on the surface: outside
        {{0.5, 0, 0}, true, -0.5},
        {{2.5, 0, 0}, false, 0.5},  // 1.5 from the first, 0.5 from the second
        {{0, 4, 3}, false, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(holes->PointInHole(c.p), c.in) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(holes->NearestHoleDist(c.p), c.dist, 1e-12) << c.p.x << "," << c.p.y;
    }
}

TEST_F(HoleSetTest, RadiusZeroLinesLeaveAnEmptySet) {
    auto holes = Holes("1 0 0 0 0 0 0\n2 1 1 1 0 0 0\n", 2);
    EXPECT_EQ(holes->size(), 0u);
    EXPECT_FALSE(holes->PointInHole({0, 0, 0}));
    EXPECT_EQ(holes->NearestHoleDist({0, 0, 0}), std::numeric_limits<double>::infinity());
}

TEST_F(HoleSetTest, AFileWithoutHoleLinesFailsInItsHeader) {
    try {
        Holes("", 0);
        FAIL() << "no error";
    } catch (const MessageError& e) {
        EXPECT_NE(std::string(e.what()).find("holes.Int"), std::string::npos);
    }
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].message, "Problem reading header data from file");
}

TEST_F(HoleSetTest, TidyCrystalsUpRemovesCentresStrictlyInside) {
    // Holes at the origin (r 1) and at x = 0.5 (r 1): the crystal at 0.2 lies
    // in both and goes once; the one at distance exactly 1 from the first hole
    // and 0.5 from the second goes by the second; (0, 1, 0) lies on the first
    // hole's surface and 1.118 from the second: it stays.
    auto holes = Holes("1 0 0 0 1 0 0\n2 0.5 0 0 1 0 0\n", 2);
    auto region = Region({{0.2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {-2, 0, 0}, {1.6, 0, 0}});
    CrystalArray& a = *region->crystals;
    holes->TidyCrystalsUp(a, &calc->context.reporter);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a.xls[0].center.y, 1);
    EXPECT_EQ(a.xls[1].center.x, 3);
    EXPECT_EQ(a.xls[2].center.x, -2);
    EXPECT_EQ(a.xls[3].center.x, 1.6);
    EXPECT_TRUE(a.VerifyList());
    EXPECT_EQ(a.xList.size(), 4u);
    ASSERT_FALSE(host.setups.empty());
    EXPECT_EQ(host.setups.back().progMessage, "Removing crystals inside holes");
    EXPECT_EQ(host.setups.back().max, 2);
}

TEST_F(HoleSetTest, TidyCrystalsUpRebuildsTheListEvenWhenNothingGoes) {
    auto holes = Holes("1 100 100 100 1 0 0\n", 1);
    CrystalArray a(4);
    for (double x : {3.0, 1.0, 2.0}) a.PushXl(testing::MakeCrystal(x, 0, 0));
    EXPECT_TRUE(a.xList.empty());
    holes->TidyCrystalsUp(a, &calc->context.reporter);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.xList.size(), 3u);
    EXPECT_TRUE(a.VerifyList());
}

}  // namespace
}  // namespace korvale
