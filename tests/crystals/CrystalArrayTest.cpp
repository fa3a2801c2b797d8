#include <gtest/gtest.h>

#include <cmath>

#include "crystals/CrystalArray.h"

namespace korvale {
namespace {

Crystal At(double x, double y = 0, double z = 0, double r = 1) {
    Crystal c;
    c.center = Point3DFloat(x, y, z);
    c.r = r;
    return c;
}

// An array of n crystals at x = 0, 1, ..., n - 1, pushed in reverse so the
// sorted list differs from the index order.
void FillLine(CrystalArray& a, int n) {
    for (int i = n - 1; i >= 0; --i) a.PushXl(At(i));
    a.RebuildList();
}

TEST(CrystalArray, NearbyCountScansSmallListsAndBracketsLargeOnes) {
    struct Case {
        int n;
        double x, w;
        std::int32_t first, last;
        std::int16_t count;
    } cases[] = {
        {29, 11, 1.5, 10, 12, 3},  // scanned: exactly the window
        {30, 11, 1.5, 9, 13, 5},   // searched: one element beyond each end
        {30, -50, 1, 0, 0, 1},     // window below every x
        {30, 500, 1, 29, 29, 1},   // window above every x
        {29, -50, 1, -1, -1, 0},   // nothing in a scanned list
        {100, 50, 0, 49, 51, 3},   // a zero-width window on one element
    };
    for (const Case& c : cases) {
        CrystalArray a(600);
        FillLine(a, c.n);
        std::int32_t first = -7, last = -7;
        EXPECT_EQ(a.NearbyCount(c.x, c.w, first, last), c.count) << c.n << " " << c.x;
        EXPECT_EQ(first, c.first) << c.n << " " << c.x;
        EXPECT_EQ(last, c.last) << c.n << " " << c.x;
    }
}

TEST(CrystalArray, NearbyXlsFiltersOnYAndZStrictly) {
    CrystalArray a(10);
    a.PushXl(At(0, 0, 0));
    a.PushXl(At(0.5, 1.0, 0));    // |dy| equals w: dropped
    a.PushXl(At(0.5, 0.5, 0.9));  // kept
    a.PushXl(At(5, 0, 0));        // outside the x window
    a.RebuildList();
    std::vector<std::int32_t> got = a.NearbyXls(Point3DFloat(0, 0, 0), 1.0);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::int32_t>{0, 2}));

    CrystalArray empty(10);
    EXPECT_EQ(empty.NearbyXls(Point3DFloat(3, 3, 3), 1), std::vector<std::int32_t>{0});
    EXPECT_TRUE(empty.VerifyList());
    EXPECT_TRUE(std::isnan(empty.Average().x));
}

TEST(CrystalArray, ListInvariantFollowsRebuild) {
    CrystalArray a(10);
    FillLine(a, 40);
    EXPECT_TRUE(a.VerifyList());
    a.GetItemPtr(3)->center.x = 100;  // the list is now stale
    EXPECT_FALSE(a.VerifyList());
    a.RemoveItem(0);
    a.RebuildList();
    EXPECT_TRUE(a.VerifyList());
    EXPECT_EQ(a.size(), 39u);
    EXPECT_THROW(a.GetItemPtr(39), std::out_of_range);
}

TEST(CrystalArray, CopyIsDeepAndClearKeepsBounds) {
    CrystalArray src(10);
    FillLine(src, 3);
    src.growthType = 6;
    src.boundsKind = 1;
    src.boundsHigh = Point3DFloat(1, 2, 3);
    src.statedVolume = 6;
    src.nuclProb = std::make_unique<nuclProbType>();
    src.nuclProb->axis[0].halfWaves = 2;

    CrystalArray copy(10);
    copy.Copy(src);
    EXPECT_EQ(copy.growthType, 6);
    EXPECT_EQ(copy.size(), 3u);
    ASSERT_NE(copy.nuclProb, nullptr);
    copy.nuclProb->axis[0].halfWaves = 5;
    EXPECT_EQ(src.nuclProb->axis[0].halfWaves, 2);

    Point3DFloat mean = src.Average();
    EXPECT_DOUBLE_EQ(mean.x, 1.0);
    EXPECT_DOUBLE_EQ(src.Average().x, mean.x);

    copy.Clear();
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.statedVolume, 0);
    EXPECT_EQ(copy.boundsKind, 1);
    EXPECT_EQ(copy.boundsHigh.z, 3);
}

}  // namespace
}  // namespace korvale
