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
#include "geometry/HoleSet.h"
#include "geometry/NumericHelpers.h"
#include "stats/Stats.h"

namespace korvale {

double Calculator::NearestSideHoleDist(BoundingBox* region, HoleSet* holes, const Point3DFloat& p) {
    double d = region->NearestSideDist(p);
    if (holes) d = std::min(d, holes->NearestHoleDist(p));
    return d;
}

void Calculator::ComputeNeighbors(Stats*, BoundingBox* region, HoleSet* holes) {
    std::vector<Crystal>& xls = region->crystals->xls;
    const std::size_t n = xls.size();
    setupProgress("Calculating Nearest Neighbors...", nullptr, nullptr, nullptr, -1, 0,
                  static_cast<double>(n) - 1, 0, false);
    for (std::size_t i = 0; i < n; ++i) {
        progress(static_cast<double>(i));
        Crystal& xl = xls[i];
        double border = NearestSideHoleDist(region, holes, xl.center);
        std::int16_t nearest = kNoNeighbour;
        double best = border * border;  // squared distance of the best candidate
        double gap = border;
        for (std::size_t j = 0; j < n; ++j) {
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
