// Nearest neighbours of every crystal, with the sample border (and the holes)
// acting as a limit, and the separation, ordering and isolation statistics
// built on them.
#include "stats/NearestNeighbourStats.h"

#include <algorithm>
#include <cmath>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "geometry/BoundingBox.h"
#include "geometry/Bounds.h"
#include "geometry/CellGrid.h"
#include "geometry/HoleSet.h"
#include "geometry/NumericHelpers.h"
#include "stats/Stats.h"

namespace korvale {

double Calculator::NearestSideHoleDist(BoundingBox* region, HoleSet* holes, const Point3DFloat& p) {
    double d = region->NearestSideDist(p);
    if (holes) d = std::min(d, holes->NearestHoleDist(p));
    return d;
}

namespace {

// The neighbour rule for crystal i over the candidates j (in index order):
// the nearest positive-radius centre nearer than the border (ties keep the
// lower index) and the smallest gap between the spheres, the border included.
template <class Candidates>
void FindNeighbour(std::vector<Crystal>& xls, std::size_t i, double border, const Candidates& candidates) {
    Crystal& xl = xls[i];
    std::int16_t nearest = kNoNeighbour;
    double best = border * border;  // squared distance of the best candidate
    double gap = border;
    for (const auto cj : candidates) {
        const auto j = static_cast<std::size_t>(cj);
        const Crystal& other = xls[j];
        if (j == i || !(other.r > 0)) continue;
        const double dx = other.center.x - xl.center.x;
        const double dy = other.center.y - xl.center.y;
        const double dz = other.center.z - xl.center.z;
        const double dsq = dx * dx + dy * dy + dz * dz;
        // Strict comparisons: ties keep the lower index.
        if (dsq < best) {
            nearest = static_cast<std::int16_t>(j);
            best = dsq;
        }
        const double g = std::sqrt(dsq) - xl.r - other.r;
        if (g < gap) gap = g;
    }
    xl.near = nearest;
    xl.dist = std::sqrt(best);
    xl.edgeToEdge = gap;
}

// 0, 1, ..., n - 1: every crystal is a candidate.
struct AllIndices {
    std::size_t n;
    struct It {
        std::size_t k;
        std::size_t operator*() const { return k; }
        It& operator++() {
            ++k;
            return *this;
        }
        bool operator!=(const It& o) const { return k != o.k; }
    };
    It begin() const { return {0}; }
    It end() const { return {n}; }
};

}  // namespace

void Calculator::ComputeNeighbors(Stats*, BoundingBox* region, HoleSet* holes) {
    std::vector<Crystal>& xls = region->crystals->xls;
    const std::size_t n = xls.size();
    setupProgress("Calculating Nearest Neighbors...", nullptr, nullptr, nullptr, -1, 0,
                  static_cast<double>(n) - 1, 0, false);
    if (straightforward) {
        for (std::size_t i = 0; i < n; ++i) {
            progress(static_cast<double>(i));
            FindNeighbour(xls, i, NearestSideHoleDist(region, holes, xls[i].center), AllIndices{n});
        }
        return;
    }

    // Only crystals with a positive radius can be neighbours. A crystal's
    // result can change only through centres nearer than its border or than
    // the nearest neighbour, and through gaps smaller than those bounds; the
    // candidates within that reach, in index order, give the full scan's
    // result.
    double maxR = 0;
    for (const Crystal& xl : xls)
        if (xl.r > maxR) maxR = xl.r;
    CellGrid grid;
    grid.Build(xls, TypicalSpacing(xls), [&](std::int32_t j) { return xls[static_cast<std::size_t>(j)].r > 0; });
    std::vector<std::int32_t> candidates;
    for (std::size_t i = 0; i < n; ++i) {
        progress(static_cast<double>(i));
        const Crystal& xl = xls[i];
        const double border = NearestSideHoleDist(region, holes, xl.center);
        double bestBound = border * border, gapBound = border;
        std::int32_t nn = -1;
        const double nnSquared = grid.NearestSquared(xl.center, static_cast<std::int32_t>(i), nn);
        if (nn >= 0) {
            bestBound = std::min(bestBound, nnSquared);
            gapBound = std::min(gapBound, std::sqrt(nnSquared) - xl.r - xls[static_cast<std::size_t>(nn)].r);
        }
        // Not a number (a border that is not one) scans everything.
        const double reach = std::max(std::sqrt(bestBound), gapBound + xl.r + maxR);
        grid.CollectWithin(xl.center, reach, candidates);
        FindNeighbour(xls, i, border, candidates);
    }
}

void Calculator::ComputeNNStats(Stats* stats, BoundingBox* region, HoleSet*) {
    const std::vector<Crystal>& xls = region->crystals->xls;
    const std::size_t n = xls.size();
    setupProgress("Calculating ordering stats...", nullptr, nullptr, nullptr, -1, 0,
                  static_cast<double>(n), 0, false);
    Bounds separation, nnRadius;
    std::int16_t validCrystals = 0, validPairs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        progress(static_cast<double>(i));
        const Crystal& xl = xls[i];
        if (!(xl.r > 0) || !HasNeighbour(xl)) continue;
        ++validCrystals;
        separation.Update(xl.dist);
        const Crystal& neighbour = xls.at(static_cast<std::size_t>(xl.near));
        if (neighbour.r > 0) {
            ++validPairs;
            nnRadius.Update(neighbour.r);
        }
    }
    progress(static_cast<double>(n));
    stats->numValidCrystals = validCrystals;
    stats->numValidPairs = validPairs;

    // With no or one valid crystal the divisions below give infinities or
    // not-a-number, which the reports show as they are.
    const double a = validCrystals, b = validPairs;
    stats->minSeparation = separation.minValue;
    stats->maxSeparation = separation.maxValue;
    stats->meanSeparation = separation.sum / a;
    stats->separationSD =
        std::sqrt((a * separation.sumSquares - separation.sum * separation.sum) / (a * (a - 1)));
    stats->minNNRadius = nnRadius.minValue;
    stats->maxNNRadius = nnRadius.maxValue;
    stats->meanNNRadius = nnRadius.sum / b;
    stats->nnRadiusSD = std::sqrt((b * nnRadius.sumSquares - nnRadius.sum * nnRadius.sum) / (b * (b - 1)));

    // Mean nearest-neighbour distance of a Poisson pattern of this intensity.
    const double expected = 0.554 / CubeRoot(stats->intensity);
    stats->orderingIndex = stats->meanSeparation / expected;
    stats->orderingTTest =
        std::fabs(stats->meanSeparation - expected) / (stats->separationSD / std::sqrt(a));
    stats->isolationIndex = (stats->meanRadius - stats->meanNNRadius) / stats->meanRadius * 100;
}

}  // namespace korvale
