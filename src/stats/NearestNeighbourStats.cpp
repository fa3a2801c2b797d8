// Nearest neighbours of every crystal, with the sample border (and the holes)
// acting as a limit, and the separation, ordering and isolation statistics
// built on them.
#include "stats/NearestNeighbourStats.h"

#include <algorithm>
#include <cmath>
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

// The neighbour rule for crystal i over the candidates j (in index order):
// the nearest positive-radius centre nearer than the border (ties keep the
// lower index) and the smallest gap between the spheres, the border included.
template <class Candidates>
void FindNeighbour(std::vector<Crystal>& xls, std::size_t i, double border,
                   const Candidates& candidates) {
    Crystal& xl = xls[i];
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
    xl.near = nearest;
    xl.dist = std::sqrt(best);
    xl.edgeToEdge = gap;
}

}  // namespace

void ComputeNeighbors(RunContext& ctx, BoundingBox& region, const HoleSet* holes) {
    std::vector<Crystal>& xls = region.crystals->xls;
    const std::size_t n = xls.size();
    ctx.reporter.setupProgress(
        Phase("Calculating Nearest Neighbors...", 0, static_cast<double>(n) - 1, 0));
    if (ctx.straightforward) {
        for (std::size_t i = 0; i < n; ++i) {
            ctx.reporter.progress(static_cast<double>(i));
            FindNeighbour(xls, i, NearestSideHoleDist(region, holes, xls[i].center), AllIndices{n});
        }
        return;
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
    BandGrid bands;
    bands.Build(xls, kNeighbourCells * TypicalSpacing(xls),
                [&](std::int32_t j) { return xls[static_cast<std::size_t>(j)].r > 0; });
    const CellGrid& grid = bands.Grid();
    // The radii side by side, read for every candidate.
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
                Crystal& xl = xls[static_cast<std::size_t>(self)];
                const Point3DFloat p = xl.center;
                const double ri = xl.r;
                const double border = NearestSideHoleDist(region, holes, p);
                const double borderSquared = border * border;
                // The search's state: the nearest so far and the smallest gap
                // so far. The loops below keep it in locals of their own.
                struct State {
                    double best = INFINITY, gap = INFINITY;
                    std::int32_t nearest = -1;
                };
                // The square of the distance beyond which no crystal could be
                // nearer or leave a smaller gap (not a number: no limit); it
                // only shrinks as the search goes on, and is asked for only
                // between the block and the cells beyond.
                auto reachSquared = [&](const State& s) {
                    const double bestSoFar = s.best < borderSquared ? s.best : borderSquared;
                    const double gapSoFar = s.gap < border ? s.gap : border;
                    const double need = std::max(std::sqrt(bestSoFar), gapSoFar + ri + maxR);
                    return need * need;
                };
                State state;
                auto consider = [&](std::int32_t j, const Point3DFloat& c, State& s) {
                    if (j == self) return;
                    const double dx = c.x - p.x;
                    const double dy = c.y - p.y;
                    const double dz = c.z - p.z;
                    const double dsq = dx * dx + dy * dy + dz * dz;
                    // Without branches: which crystal is nearest is hard to foresee.
                    const bool closer = (dsq < s.best) | ((dsq == s.best) & (j < s.nearest));
                    s.nearest ^= (s.nearest ^ j) & -static_cast<std::int32_t>(closer);
                    s.best = dsq < s.best ? dsq : s.best;
                    // The gap needs the root only when it can be the smallest.
                    const double rj = rad[j];
                    const double reach = (s.gap < border ? s.gap : border) + ri + rj;
                    if (!(reach > 0 && dsq > reach * reach * (1 + 1e-9) + 1e-300)) {
                        const double g = std::sqrt(dsq) - ri - rj;
                        if (g < s.gap) s.gap = g;
                    }
                };
                const double blockReach = bands.VisitBlockRuns(
                    p, [&](const Point3DFloat* pos, const std::int32_t* ids, std::size_t count) {
                        State s = state;
                        for (std::size_t k = 0; k < count; ++k) consider(ids[k], pos[k], s);
                        state = s;
                    });
                // Then outwards, should the block not be enough.
                if (!(blockReach > reachSquared(state)))
                    grid.VisitNear(
                        p, [&](std::int32_t j, const Point3DFloat& c) { consider(j, c, state); },
                        [&] { return reachSquared(state); });
                const double best = state.best, gap = state.gap;
                const std::int32_t nearest = state.nearest;
                const bool found = nearest >= 0 && best < borderSquared;
                xl.near = found ? static_cast<int>(nearest) : kNoNeighbour;
                xl.dist = std::sqrt(found ? best : borderSquared);
                xl.edgeToEdge = gap < border ? gap : border;
            }
        },
        64);
    for (std::size_t i = 0; i < n; ++i) ctx.reporter.progress(static_cast<double>(i));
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
