// The banded grid against brute-force scans: the nearest centre (value and
// lowest index on ties, with and without a crystal to skip, and up to a
// limit) and the number of centres within a distance, for points inside,
// around and far from the cloud, on grids of every coarseness, and with a
// centre that is not finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/Rand48.h"
#include "crystals/BandGrid.h"
#include "support/PointClouds.h"

namespace korvale {
namespace {

std::vector<Crystal> Cloud(int n, double side, std::int32_t seed) {
    return fixtures::TwinnedCloud(n, side, seed, 7, 3);
}

using fixtures::DistSquared;

void ExpectScanAnswers(const std::vector<Crystal>& xls, const BandGrid& grid, const Point3DFloat& p,
                       std::int32_t skip, double w) {
    double expect = std::numeric_limits<double>::infinity();
    std::int32_t expectIndex = -1;
    std::size_t within = 0;
    const double limit = w * w;
    for (std::size_t j = 0; j < xls.size(); ++j) {
        const double d = DistSquared(xls[j].center, p);
        if (d <= limit) ++within;
        if (static_cast<std::int32_t>(j) == skip) continue;
        if (d < expect) {
            expect = d;
            expectIndex = static_cast<std::int32_t>(j);
        }
    }
    std::int32_t index = -2;
    ASSERT_EQ(grid.NearestSquared(p, skip, index), expect);
    ASSERT_EQ(index, expectIndex);
    ASSERT_EQ(grid.CountWithin(p, grid.Grid().Slack(w), limit), within);
    // Without a crystal to skip and up to a limit: exact within it, beyond
    // it otherwise.
    double nearest = std::numeric_limits<double>::infinity();
    for (const Crystal& xl : xls) nearest = std::min(nearest, DistSquared(xl.center, p));
    ASSERT_EQ(grid.NearestSquaredWithin(p, [] { return INFINITY; }), nearest);
    const double upTo = grid.NearestSquaredWithin(p, [&] { return limit; });
    if (nearest <= limit) {
        ASSERT_EQ(upTo, nearest);
    } else {
        ASSERT_GT(upTo, limit);
    }
}

TEST(BandGrid, AnswersMatchTheScanForEveryCellSize) {
    const std::vector<Crystal> xls = Cloud(500, 3.0, 23);
    for (const double cell : {0.05, 0.2, 0.37, 1.0, 10.0}) {
        SCOPED_TRACE(cell);
        BandGrid grid;
        grid.Build(xls, cell);
        Rand48 rng(5);
        for (int t = 0; t < 400; ++t) {
            // Inside and around the cloud, now and then far away.
            const double spread = t % 10 == 0 ? 40 : 4;
            const Point3DFloat p(spread * rng.Next() - spread / 2 + 1.5,
                                 spread * rng.Next() - spread / 2 + 1.5,
                                 spread * rng.Next() - spread / 2 + 1.5);
            const std::int32_t skip = t % 3 == 0 ? static_cast<std::int32_t>(t % 500) : -1;
            ExpectScanAnswers(xls, grid, p, skip, (t % 4 == 0 ? 1.5 : 0.4) * rng.Next());
        }
        // On a crystal: itself, then its twin of the higher index.
        ExpectScanAnswers(xls, grid, xls[3].center, -1, cell);
        ExpectScanAnswers(xls, grid, xls[3].center, 3, cell);
        ExpectScanAnswers(xls, grid, xls[7].center, 7, cell);
    }
}

TEST(BandGrid, ACentreOrQueryThatIsNotFiniteStillGetsTheScanAnswer) {
    std::vector<Crystal> xls = Cloud(60, 1.0, 4);
    BandGrid grid;
    grid.Build(xls, 0.25);
    ExpectScanAnswers(xls, grid, {NAN, 0.5, 0.5}, -1, 0.3);
    ExpectScanAnswers(xls, grid, {0.5, INFINITY, 0.5}, -1, 0.3);
    xls[11].center.y = INFINITY;
    grid.Build(xls, 0.25);
    for (const Point3DFloat& p : {Point3DFloat(0.5, 0.5, 0.5), Point3DFloat(0.1, 0.9, 0.2)})
        ExpectScanAnswers(xls, grid, p, 11, 0.3);
}

}  // namespace
}  // namespace korvale
