// Nearest neighbours of every crystal, with the sample border (and the holes)
// acting as a limit, and the separation, ordering and isolation statistics
// built on them.
#include "stats/NearestNeighbourStats.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/Bounds.h"
#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/BandGrid.h"
#include "crystals/CellGrid.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/NearestNeighbourSearch.h"
#include "stats/Stats.h"

namespace korvale {

double NearestSideHoleDist(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p) {
    double d = region.NearestSideDist(p);
    if (holes) d = std::min(d, holes->NearestHoleDist(p));
    return d;
}

namespace {

// The neighbour search's cells, in typical spacings.
constexpr double kNeighbourCells = 1.3;

// The search's index, kept with the thread's other working storage for
// small patterns: built again for every pattern, it keeps its room.
struct NeighbourCentres {
    BandGrid bands;
};

// The neighbour rule for crystal i over the candidates j (in index order):
// the nearest positive-radius centre nearer than the border (ties keep the
// lower index) and the smallest gap between the spheres, the border included.
template <class Candidates>
NearestNeighbour FindNeighbour(const std::vector<Crystal>& xls, std::size_t i, double border,
                               const Candidates& candidates) {
    const Crystal& xl = xls[i];
    int nearest = kNoNeighbour;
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
            nearest = static_cast<int>(j);
            best = dsq;
        }
        const double g = std::sqrt(dsq) - xl.r - other.r;
        if (g < gap) gap = g;
    }
    return {nearest, std::sqrt(best), gap};
}

}  // namespace

std::vector<NearestNeighbour> FindNeighbours(RunContext& ctx, const std::vector<Crystal>& xls,
                                             const BoundingBox& region, const HoleSet* holes) {
    const std::size_t n = xls.size();
    std::vector<NearestNeighbour> found(n);
    ctx.reporter.setupProgress(
        Phase("Calculating Nearest Neighbors...", 0, static_cast<double>(n) - 1, 0));
    if (ctx.straightforward) {
        for (std::size_t i = 0; i < n; ++i) {
            ctx.reporter.progress(static_cast<double>(i));
            found[i] = FindNeighbour(xls, i, NearestSideHoleDist(region, holes, xls[i].center),
                                     AllIndices{n});
        }
        return found;
    }

    // Only crystals with a positive radius can be neighbours. The scan's
    // result does not depend on the order of the candidates except through
    // ties, which keep the lower index: the nearest centre is the smallest
    // (squared distance, index), taken when nearer than the border, and the
    // gap the smallest value, taken when below the border distance. The cells
    // around a crystal are searched outwards, leaving out those too far away
    // for any crystal in them to be nearer or leave a smaller gap.
    double maxR = 0;
    for (const Crystal& xl : xls)
        if (xl.r > maxR) maxR = xl.r;
    // The block of cells around a crystal usually settles its search; the
    // cells are a little wider than the spacing, since the gap to a large
    // crystal can reach farther than the nearest centre.
    std::optional<BandGrid> fresh;
    BandGrid& bands =
        n <= BandGrid::kKeptUpTo ? ctx.scratch->Get<NeighbourCentres>().bands : fresh.emplace();
    bands.Build(
        xls, kNeighbourCells * TypicalSpacing(xls),
        [&](std::int32_t j) { return xls[static_cast<std::size_t>(j)].r > 0; }, true);
    const CellGrid& grid = bands.Grid();
    const BandGrid::Copies copies = bands.Entries();
    // The radii side by side, read for the candidates beyond the block.
    std::vector<double> radius(n);
    for (std::size_t j = 0; j < n; ++j) radius[j] = xls[j].r;
    const double* const rad = radius.data();
    // The crystals are searched cell by cell, so that neighbouring searches
    // meet the same cells; the others (no positive radius) come last.
    std::vector<std::int32_t> order = grid.CellOrder();
    for (std::size_t i = 0; i < n; ++i)
        if (!(xls[i].r > 0)) order.push_back(static_cast<std::int32_t>(i));
    // Each crystal's answer depends on the others' centres and radii only,
    // so slices of crystals are searched at the same time.
    ParallelFor(
        WorkersOf(ctx), n,
        [&](std::size_t, std::size_t first, std::size_t last) {
            for (std::size_t q = first; q < last; ++q) {
                const std::int32_t self = order[q];
                const Crystal& xl = xls[static_cast<std::size_t>(self)];
                const Point3DFloat p = xl.center;
                const double ri = xl.r;
                const double border = NearestSideHoleDist(region, holes, p);
                const double borderSquared = border * border;
                // The square of the distance beyond which no crystal could be
                // nearer or leave a smaller gap (not a number: no limit); it
                // only shrinks as the search goes on, and is asked for only
                // between the block and the cells beyond.
                NeighbourSearch search;
                auto reachSquared = [&] {
                    const double bestSoFar =
                        search.best < borderSquared ? search.best : borderSquared;
                    const double gapSoFar = search.gap < border ? search.gap : border;
                    const double need = std::max(std::sqrt(bestSoFar), gapSoFar + ri + maxR);
                    return need * need;
                };
                // The block first, then outwards should it not be enough.
                BandGrid::Block block;
                const bool inBlock = bands.BlockAround(p, block);
                if (inBlock) ConsiderBlock(search, copies, block, p, ri, border, self);
                if (!inBlock || !bands.Settles(p, block, reachSquared()))
                    grid.VisitNear(
                        p,
                        [&](std::int32_t j, const Point3DFloat& c) {
                            if (j != self) search.Consider(p, ri, border, j, c, rad[j]);
                        },
                        reachSquared);
                const bool near = search.nearest >= 0 && search.best < borderSquared;
                NearestNeighbour& out = found[static_cast<std::size_t>(self)];
                out.near = near ? static_cast<int>(search.nearest) : kNoNeighbour;
                out.dist = std::sqrt(near ? search.best : borderSquared);
                out.edgeToEdge = search.gap < border ? search.gap : border;
            }
        },
        64);
    for (std::size_t i = 0; i < n; ++i) ctx.reporter.progress(static_cast<double>(i));
    return found;
}

void StoreNeighbours(const std::vector<NearestNeighbour>& found, std::vector<Crystal>& xls) {
    for (std::size_t i = 0; i < xls.size() && i < found.size(); ++i) {
        xls[i].near = found[i].near;
        xls[i].dist = found[i].dist;
        xls[i].edgeToEdge = found[i].edgeToEdge;
    }
}

void ComputeNeighbors(RunContext& ctx, BoundingBox& region, const HoleSet* holes) {
    std::vector<Crystal>& xls = region.crystals->xls;
    StoreNeighbours(FindNeighbours(ctx, xls, region, holes), xls);
}

NeighbourFigures NeighbourFiguresOf(RunContext& ctx, const CrystalArray& crystals, double intensity,
                                    double meanRadius) {
    const std::vector<Crystal>& xls = crystals.xls;
    NeighbourFigures figures;
    const std::size_t n = xls.size();
    ctx.reporter.setupProgress(
        Phase("Calculating ordering figures...", 0, static_cast<double>(n), 0));
    Bounds separation, nnRadius;
    int validCrystals = 0, validPairs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ctx.reporter.progress(static_cast<double>(i));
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
    ctx.reporter.progress(static_cast<double>(n));
    figures.numValidCrystals = validCrystals;
    figures.numValidPairs = validPairs;

    // With no or one valid crystal the divisions below give infinities or
    // not-a-number, which the reports show as they are.
    const double a = validCrystals, b = validPairs;
    figures.minSeparation = separation.minValue;
    figures.maxSeparation = separation.maxValue;
    figures.meanSeparation = separation.sum / a;
    figures.separationSD =
        std::sqrt((a * separation.sumSquares - separation.sum * separation.sum) / (a * (a - 1)));
    figures.minNNRadius = nnRadius.minValue;
    figures.maxNNRadius = nnRadius.maxValue;
    figures.meanNNRadius = nnRadius.sum / b;
    figures.nnRadiusSD =
        std::sqrt((b * nnRadius.sumSquares - nnRadius.sum * nnRadius.sum) / (b * (b - 1)));

    // Mean nearest-neighbour distance of a Poisson pattern of this intensity.
    const double expected = 0.554 / CubeRoot(intensity);
    figures.orderingIndex = figures.meanSeparation / expected;
    figures.orderingTTest =
        std::fabs(figures.meanSeparation - expected) / (figures.separationSD / std::sqrt(a));
    figures.isolationIndex = (meanRadius - figures.meanNNRadius) / meanRadius * 100;
    return figures;
}

void StoreNeighbourFigures(const NeighbourFigures& f, Stats& stats) {
    stats.numValidCrystals = f.numValidCrystals;
    stats.numValidPairs = f.numValidPairs;
    stats.minSeparation = f.minSeparation;
    stats.maxSeparation = f.maxSeparation;
    stats.meanSeparation = f.meanSeparation;
    stats.separationSD = f.separationSD;
    stats.minNNRadius = f.minNNRadius;
    stats.maxNNRadius = f.maxNNRadius;
    stats.meanNNRadius = f.meanNNRadius;
    stats.nnRadiusSD = f.nnRadiusSD;
    stats.orderingIndex = f.orderingIndex;
    stats.orderingTTest = f.orderingTTest;
    stats.isolationIndex = f.isolationIndex;
}

void ComputeNNStats(RunContext& ctx, Stats& stats, const BoundingBox& region) {
    StoreNeighbourFigures(
        NeighbourFiguresOf(ctx, *region.crystals, stats.intensity, stats.meanRadius), stats);
}

}  // namespace korvale
