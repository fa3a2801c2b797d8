// The partner grid against a brute-force scan: every later point whose
// distance (the square root of what the query returns) is within the reach
// is found, in index order, with its squared distance bit for bit; clouds
// with points that are not finite and reaches that are not usable scan
// everything.
#include <gtest/gtest.h>

#include <algorithm>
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

// Every partner of every point found, in index order, with its squared
// distance bit for bit.
void ExpectPartners(const char* name, const std::vector<Point3DFloat>& points, double reach,
                    const PartnerGrid& grid, PartnerGrid::Scratch& scratch) {
    std::vector<std::int32_t> index(points.size() + 2);
    std::vector<double> squared(points.size() + 2);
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
            if (!(std::sqrt(want) > reach)) {
                ASSERT_TRUE(found) << name << ": " << i << " - " << k;
            }
            if (found) {
                EXPECT_EQ(std::memcmp(&squared[at], &want, sizeof want), 0) << i << " - " << k;
            }
        }
        for (std::size_t j = 1; j < m; ++j) ASSERT_LT(index[j - 1], index[j]) << name;
        for (std::size_t j = 0; j < m; ++j) ASSERT_GT(index[j], static_cast<std::int32_t>(i));
    }
}

std::vector<Point3DFloat> Cloud(int count, double side, std::int32_t seed) {
    Rand48 rng(seed);
    std::vector<Point3DFloat> points(static_cast<std::size_t>(count));
    for (Point3DFloat& p : points) p = {side * rng.Next(), side * rng.Next(), side * rng.Next()};
    return points;
}

class PartnerGridScan : public ::testing::TestWithParam<GridCase> {};

// Each query on its own, and all of them in order (every list made at once).
TEST_P(PartnerGridScan, FindsEveryPartnerWithItsSquaredDistance) {
    const GridCase& c = GetParam();
    std::vector<Point3DFloat> points = Cloud(c.count, c.side, 7);
    // A point twice, and one exactly at the reach from another along x.
    points[4] = points[1];
    if (c.count > 9 && std::isfinite(c.reach))
        points[9] = {points[3].x + c.reach, points[3].y, points[3].z};
    if (c.notFinite) points[6].y = NAN;

    PartnerGrid grid;
    grid.Build(points.data(), points.size(), c.reach);
    for (const bool inOrder : {false, true}) {
        PartnerGrid::Scratch scratch;
        scratch.inOrder = inOrder;
        ExpectPartners(c.name, points, c.reach, grid, scratch);
    }
}

// Points on the cells' borders (a lattice of half the reach), many of
// them exactly at the reach from each other, along an axis or not; near
// the origin and far from it, where single precision (the lists' first
// test) keeps fewer digits of the coordinates, and in a long row.
TEST(PartnerGrid, FindsLatticePointsOnTheCellBorders) {
    const double reach = 0.75, step = reach / 2;
    struct Lattice {
        const char* name;
        double offset;
        int nx, ny, nz;
    };
    for (const Lattice& l : {Lattice{"lattice", 0, 7, 6, 8}, Lattice{"far", 4321.123, 7, 6, 8},
                             Lattice{"row", -77.7, 300, 2, 2}}) {
        std::vector<Point3DFloat> points;
        for (int x = 0; x < l.nx; ++x)
            for (int y = 0; y < l.ny; ++y)
                for (int z = 0; z < l.nz; ++z)
                    points.push_back({l.offset + x * step, l.offset + y * step, z * step});
        PartnerGrid grid;
        grid.Build(points.data(), points.size(), reach);
        for (const bool inOrder : {false, true}) {
            PartnerGrid::Scratch scratch;
            scratch.inOrder = inOrder;
            ExpectPartners(l.name, points, reach, grid, scratch);
        }
    }
}

// The lists made for one build are not taken for the next one.
TEST(PartnerGrid, ListsInOrderFollowTheGridsBuilds) {
    PartnerGrid grid;
    PartnerGrid::Scratch scratch;
    scratch.inOrder = true;
    const std::vector<Point3DFloat> first = Cloud(400, 3.0, 5), second = Cloud(400, 3.0, 6);
    grid.Build(first.data(), first.size(), 0.5);
    ExpectPartners("first", first, 0.5, grid, scratch);
    grid.Build(second.data(), second.size(), 0.5);
    ExpectPartners("second", second, 0.5, grid, scratch);
    grid.Build(first.data(), 250, 0.7);
    ExpectPartners("fewer", std::vector<Point3DFloat>(first.begin(), first.begin() + 250), 0.7,
                   grid, scratch);
}

// A set of more than 2^18 points (the ordering's bits on all three
// levels, several words on the highest): sampled queries, each against a
// scan of the whole set, and queries with more candidates than the sort of
// the few takes.
TEST(PartnerGrid, OrdersTheCandidatesOfALargeSet) {
    const std::size_t count = (std::size_t{1} << 18) + 40000;
    for (const double reach : {2.5, 4.0}) {
        // Points exactly at the reach from the first ones, along an axis and
        // not (the band where the single-precision test cannot decide).
        std::vector<Point3DFloat> points = Cloud(static_cast<int>(count), 60.0, 11);
        points[count - 1] = {points[0].x + reach, points[0].y, points[0].z};
        points[count - 2] = {points[7919].x + 0.6 * reach, points[7919].y - 0.8 * reach,
                             points[7919].z};
        PartnerGrid grid;
        grid.Build(points.data(), points.size(), reach);
        PartnerGrid::Scratch scratch;
        std::vector<std::int32_t> index(count + 2);
        std::vector<double> squared(count + 2);
        std::size_t most = 0;
        for (std::size_t i = 0; i < count; i += 7919) {
            const std::size_t m = grid.Partners(i, index.data(), squared.data(), scratch);
            most = std::max(most, m);
            std::vector<std::int32_t> want;
            for (std::size_t k = i + 1; k < count; ++k) {
                const double dx = points[k].x - points[i].x, dy = points[k].y - points[i].y,
                             dz = points[k].z - points[i].z;
                if (dx * dx + dy * dy + dz * dz <= reach * reach)
                    want.push_back(static_cast<std::int32_t>(k));
            }
            std::vector<std::int32_t> within;
            for (std::size_t j = 0; j < m; ++j) {
                if (j > 0) {
                    ASSERT_LT(index[j - 1], index[j]) << i;
                }
                ASSERT_GT(index[j], static_cast<std::int32_t>(i));
                if (squared[j] <= reach * reach) within.push_back(index[j]);
            }
            EXPECT_EQ(within, want) << "point " << i << ", reach " << reach;
        }
        EXPECT_GT(most, std::size_t{24}) << reach;
    }
}

INSTANTIATE_TEST_SUITE_P(Clouds, PartnerGridScan,
                         ::testing::Values(GridCase{"Dense", 600, 3.0, 0.4, false},
                                           GridCase{"FewPartners", 300, 10.0, 0.3, false},
                                           GridCase{"ReachBeyondTheCloud", 200, 1.0, 5.0, false},
                                           // More pairs than a scratch lists at once.
                                           GridCase{"TooManyToList", 1200, 1.0, 5.0, false},
                                           GridCase{"NotFinitePoint", 150, 2.0, 0.5, true},
                                           GridCase{"NoReach", 80, 1.0, 0.0, false},
                                           GridCase{"InfiniteReach", 80, 1.0, INFINITY, false}),
                         [](const ::testing::TestParamInfo<GridCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace korvale
