// The partner grid against a brute-force scan: every later point whose
// distance (the square root of what the query returns) is within the reach
// is found, in index order, with its squared distance bit for bit; clouds
// with points that are not finite and reaches that are not usable scan
// everything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Rand48.h"
#include "crystals/PartnerGrid.h"

namespace korvale {
namespace {

struct GridCase {
    const char* name;
    int count;
    double side, reach;
    bool notFinite;  // one point at NaN
};

class PartnerGridScan : public ::testing::TestWithParam<GridCase> {};

TEST_P(PartnerGridScan, FindsEveryPartnerWithItsSquaredDistance) {
    const GridCase& c = GetParam();
    Rand48 rng(7);
    std::vector<Point3DFloat> points(static_cast<std::size_t>(c.count));
    for (Point3DFloat& p : points)
        p = {c.side * rng.Next(), c.side * rng.Next(), c.side * rng.Next()};
    // A point twice, and one exactly at the reach from another along x.
    points[4] = points[1];
    if (c.count > 9 && std::isfinite(c.reach))
        points[9] = {points[3].x + c.reach, points[3].y, points[3].z};
    if (c.notFinite) points[6].y = NAN;

    PartnerGrid grid;
    grid.Build(points.data(), points.size(), c.reach);
    PartnerGrid::Scratch scratch;
    std::vector<std::int32_t> index(points.size());
    std::vector<double> squared(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t m = grid.Partners(i, index.data(), squared.data(), scratch);
        std::size_t at = 0;
        for (std::size_t k = i + 1; k < points.size(); ++k) {
            const Point3DFloat& p = points[i];
            const Point3DFloat& q = points[k];
            const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            const double want = dx * dx + dy * dy + dz * dz;
            // Skip the extra candidates the query may return before k.
            while (at < m && index[at] < static_cast<std::int32_t>(k)) ++at;
            const bool found = at < m && index[at] == static_cast<std::int32_t>(k);
            if (!(std::sqrt(want) > c.reach)) {
                ASSERT_TRUE(found) << c.name << ": " << i << " - " << k;
            }
            if (found) {
                EXPECT_EQ(std::memcmp(&squared[at], &want, sizeof want), 0) << i << " - " << k;
            }
        }
        for (std::size_t j = 1; j < m; ++j) ASSERT_LT(index[j - 1], index[j]) << c.name;
        for (std::size_t j = 0; j < m; ++j) ASSERT_GT(index[j], static_cast<std::int32_t>(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Clouds, PartnerGridScan,
                         ::testing::Values(GridCase{"Dense", 600, 3.0, 0.4, false},
                                           GridCase{"FewPartners", 300, 10.0, 0.3, false},
                                           GridCase{"ReachBeyondTheCloud", 200, 1.0, 5.0, false},
                                           GridCase{"NotFinitePoint", 150, 2.0, 0.5, true},
                                           GridCase{"NoReach", 80, 1.0, 0.0, false},
                                           GridCase{"InfiniteReach", 80, 1.0, INFINITY, false}),
                         [](const ::testing::TestParamInfo<GridCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace korvale
