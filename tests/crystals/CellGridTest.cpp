// The cell grid against brute-force scans: every crystal within reach is
// found (in index order), the nearest centre is exact, and positions outside
// the grid or not finite still work.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "core/Rand48.h"
#include "crystals/CellGrid.h"
#include "support/PointClouds.h"

namespace korvale {
namespace {

// The checks below need crystals 2 and 5 to share one centre, so that ties for the nearest centre
// really occur.
std::vector<Crystal> Cloud(int n, double side, std::int32_t seed) {
    return fixtures::TwinnedCloud(n, side, seed, 5, 2);
}

using fixtures::DistSquared;

TEST(CellGrid, QueriesMatchTheScanForEveryCellSize) {
    const std::vector<Crystal> xls = Cloud(400, 3.0, 17);
    // One generator runs on through all four cell sizes, so each size is tried at different
    // points.
    Rand48 rng(99);
    for (const double cell : {0.05, 0.3, 1.0, 10.0}) {
        CellGrid grid;
        grid.Build(xls, cell);
        // Set and list are reused by all 300 queries, so a leftover that repeats an index or
        // breaks the order fails the checks.
        IndexSet order;
        order.Reserve(grid.IndexLimit());
        CandidateList found;
        for (int t = 0; t < 300; ++t) {
            // Query points inside and around the cloud.
            const Point3DFloat p(4 * rng.Next() - 0.5, 4 * rng.Next() - 0.5, 4 * rng.Next() - 0.5);
            // Reach up to 0.8: as much as 16 cells of 0.05, but less than a tenth of a cell of 10.
            const double w = 0.8 * rng.Next();
            // An exclusive lower bound on the index: with after = 0, crystal 0 is already left
            // out. Odd queries pass the index set and even ones a null pointer; both must give
            // ascending, unique indices.
            const auto after = static_cast<std::int32_t>(t % 50);
            grid.CollectWithin(p, w, found, after, t % 2 ? &order : nullptr);
            const std::vector<std::int32_t> got(found.begin(), found.end());
            ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
            const std::set<std::int32_t> have(got.begin(), got.end());
            ASSERT_EQ(have.size(), got.size());
            // Checked in one direction: a crystal within reach must be found, but extra candidates
            // further away are allowed here.
            for (std::size_t j = 0; j < xls.size(); ++j) {
                const bool within = std::sqrt(DistSquared(p, xls[j].center)) <= w;
                if (within && static_cast<std::int32_t>(j) > after) {
                    ASSERT_TRUE(have.count(static_cast<std::int32_t>(j))) << j;
                }
            }
            // The nearest centre: value and lowest index on ties.
            std::int32_t index = -1, expectIndex = -1;
            double expect = std::numeric_limits<double>::infinity();
            // Every third query skips one of the twins, so where they are nearest, 5 must be
            // answered instead of 2.
            const std::int32_t skip = t % 3 == 0 ? 2 : -1;
            for (std::size_t j = 0; j < xls.size(); ++j) {
                if (static_cast<std::int32_t>(j) == skip) continue;
                const double d = DistSquared(p, xls[j].center);
                // The strict comparison keeps the first, and so the lowest, index of equal
                // distances.
                if (d < expect) {
                    expect = d;
                    expectIndex = static_cast<std::int32_t>(j);
                }
            }
            ASSERT_EQ(grid.NearestSquared(p, skip, index), expect);
            ASSERT_EQ(index, expectIndex);
        }
        // On the twins' centre the distance is 0 either way: 2 wins as the lower index, and
        // skipping it leaves 5.
        std::int32_t index = -1;
        EXPECT_EQ(grid.NearestSquared(xls[2].center, -1, index), 0.0);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(grid.NearestSquared(xls[2].center, 2, index), 0.0);
        EXPECT_EQ(index, 5);
    }
}

TEST(CellGrid, AGrowingGridFindsWhatWasInsertedWhereverItLies) {
    CellGrid grid;
    // Points 1 (x = -3) and 2 (y = 9) lie outside this box, yet must be found.
    grid.Reset({0, 0, 0}, {1, 1, 1}, 0.1, 10);
    const std::vector<Point3DFloat> points = {
        {0.5, 0.5, 0.5}, {-3, 0.5, 0.5}, {0.5, 9, 0.5}, {0.51, 0.5, 0.5}};
    for (std::size_t k = 0; k < points.size(); ++k)
        grid.Insert(static_cast<std::int32_t>(k), points[k]);
    CandidateList found;
    grid.CollectWithin({-3.05, 0.5, 0.5}, 0.1, found);
    EXPECT_EQ(std::vector<std::int32_t>(found.begin(), found.end()), std::vector<std::int32_t>{1});
    // Crystal 0 is at distance 0 and crystal 3 at 0.01, both within 0.02.
    grid.CollectWithin({0.5, 0.5, 0.5}, 0.02, found);
    EXPECT_EQ(std::vector<std::int32_t>(found.begin(), found.end()),
              (std::vector<std::int32_t>{0, 3}));
    std::int32_t index = -1;
    EXPECT_EQ(grid.NearestSquared({0.5, 8.5, 0.5}, -1, index), 0.25);
    EXPECT_EQ(index, 2);
    // A position that is not finite turns every query into a full scan; such
    // a crystal cannot be ruled out by distance.
    grid.Insert(4, {NAN, 0, 0});
    grid.CollectWithin({0.5, 0.5, 0.5}, 0.02, found);
    EXPECT_EQ(std::vector<std::int32_t>(found.begin(), found.end()),
              (std::vector<std::int32_t>{0, 3, 4}));
    // The full scan still drops finite centres by distance: 2 is 0.5 away and stays, while 0, 1
    // and 3 go.
    grid.CollectWithin({0.5, 8.5, 0.5}, 0.6, found);
    EXPECT_EQ(std::vector<std::int32_t>(found.begin(), found.end()),
              (std::vector<std::int32_t>{2, 4}));
}

TEST(CellGrid, AQueryThatIsNotANumberVisitsEverything) {
    const std::vector<Crystal> xls = Cloud(50, 1.0, 3);
    CellGrid grid;
    grid.Build(xls, 0.2);
    CandidateList found;
    // Comparisons with NaN are false, so no distance rules a crystal out. The index bound still
    // holds: after = 9 removes indices 0 to 9 and leaves 40 of 50.
    grid.CollectWithin({0.5, 0.5, 0.5}, NAN, found);
    EXPECT_EQ(found.size(), xls.size());
    grid.CollectWithin({NAN, 0.5, 0.5}, 0.1, found, 9);
    EXPECT_EQ(found.size(), xls.size() - 10);
}

}  // namespace
}  // namespace korvale
