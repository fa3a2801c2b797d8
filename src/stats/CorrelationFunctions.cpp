// The second-order statistics of the crystal pattern: the L function, the
// pair correlation function and two mark correlation functions, each with a
// translation edge correction and with a guard-area (border) correction.
//
// The parts: the pairs come from a straightforward scan or the index
// (CorrelationPairs); the index's pairs are summed in one pass on one
// thread (CorrelationOnePass, through the vector kernels of
// CorrelationKernels) or block by block on several (CorrelationBlocks); the
// sums become the curves in CorrelationFinish.
#include "stats/CorrelationFunctions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "stats/CorrelationBlocks.h"
#include "stats/CorrelationFinish.h"
#include "stats/CorrelationKernels.h"
#include "stats/CorrelationOnePass.h"
#include "stats/CorrelationOptions.h"
#include "stats/CorrelationPairs.h"
#include "stats/CorrelationWorkspace.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

// Whether the test distances ascend from h_1 > 0 (and the kernel has a
// finite, positive half-width): then a pair at d adds its L term to every l
// from the first h_l >= d on, its guard counts up to the last h_l <= g, and
// kernel terms only where h_l lies within c of d.
bool TestDistancesAscend(const std::vector<double>& h, int n, double c) {
    bool ascending = std::isfinite(c) && c > 0 && n >= 1 && h[1] > 0;
    for (int l = 1; l <= n && ascending; ++l) {
        const double hl = h[static_cast<std::size_t>(l)];
        ascending = std::isfinite(hl) && (l == 1 || h[static_cast<std::size_t>(l - 1)] <= hl);
    }
    return ascending;
}

// The crystals' centres, marks and last guarded test distances side by side.
struct IndexedCrystals {
    std::vector<Point3DFloat> centre;
    std::vector<double> marks;
    std::vector<int> lastGuard;  // last l with g >= h_l

    IndexedCrystals(const CorrelationOptions& options, const CrystalArray& xls, std::size_t count,
                    const std::vector<double>& border, const cf::Ladder& ladder, bool ascending)
        : centre(count), marks(count), lastGuard(count) {
        for (std::size_t k = 0; k < count; ++k) {
            const Crystal& xl = xls.xls[k];
            centre[k] = xl.center;
            marks[k] = options.volumeMarks ? xl.vext : xl.r;
            const double g = border[k];
            lastGuard[k] = ascending && !std::isnan(g) ? ladder.FirstFrom(g, true) - 1 : 0;
        }
    }
};

// The guard counts of the L estimator only ever grow by 1, so while they
// hold whole numbers they can be counted and added at the end.
bool GuardsCountable(const std::vector<double>& Lgd, int n, bool ascending) {
    bool countGuards = ascending;
    for (int l = 1; l <= n; ++l) {
        const double v = Lgd[static_cast<std::size_t>(l)];
        countGuards = countGuards && v == std::trunc(v) && std::fabs(v) < 1e15;
    }
    return countGuards;
}

// The test distances and 4 pi h_l^2, with copies of the last past n for the
// kernels' lanes (indices up to 2n + 3).
struct KernelTables {
    std::vector<double> h, fourPiArea;

    KernelTables(const std::vector<double>& testDistances, std::size_t len)
        : h(2 * len + 2), fourPiArea(2 * len + 2) {
        for (std::size_t l = 0; l < h.size() && !testDistances.empty(); ++l) {
            const double hl = testDistances[std::min(l, std::min(len, testDistances.size()) - 1)];
            h[l] = hl;
            fourPiArea[l] = kFourPi * (hl * hl);
        }
    }
};

// The indexed passes: the pairs nearer than c + h_n come from the index,
// for each i its partners k > i in ascending order, so every sum receives
// its terms in the order of the full scan.
void SumIndexed(RunContext& ctx, const CorrelationOptions& options, Stats& stats,
                const BoundingBox& region, const std::vector<double>& border,
                const cf::PairScope& scope, const cf::CFSums& sums, cf::PairCounts& counts,
                CorrelationWorkspace& workspace) {
    const int n = stats.numTestDistances;
    const std::vector<double>& h = stats.testDistances;
    const double c = scope.c, reach = scope.c + scope.hMax;
    const std::size_t len = static_cast<std::size_t>(std::max(n, 0)) + 1;
    const bool ascending = TestDistancesAscend(h, n, c);
    const cf::Ladder& ladder =
        workspace.LadderFor(h.data(), ascending ? n : 0, c, c + scope.hMax + 2 * c);
    const auto count = static_cast<std::size_t>(std::max(scope.numXls, 0));
    const IndexedCrystals crystals(options, *region.crystals, count, border, ladder, ascending);
    const KernelTables tables(h, len);
    std::vector<cf::PartnerData>& record = workspace.crystal;
    record.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const Point3DFloat& p = crystals.centre[k];
        record[k] =
            cf::PartnerData{p.x, p.y, p.z, crystals.marks[k], border[k], crystals.lastGuard[k]};
    }
    const cf::IndexedInputs in{count,
                               crystals.centre.data(),
                               crystals.marks.data(),
                               border.data(),
                               crystals.lastGuard.data(),
                               record.data(),
                               n,
                               len,
                               h.data(),
                               c,
                               reach,
                               ascending,
                               GuardsCountable(stats.Lgd(), n, ascending),
                               &ladder,
                               cf::KernelSetup{tables.h.data(), tables.fourPiArea.data(), n, c,
                                               0.75 / c, c * c, options.raeburn, cf::WideVectors()},
                               options.translationPoints};

    PartnerGrid& grid = workspace.grid;  // the helper threads read this thread's grid
    grid.Build(crystals.centre.data(), count, reach);
    std::vector<cf::PairSlice>& slices = workspace.slices;
    slices.resize(ParallelSlices(WorkersOf(ctx)));
    for (cf::PairSlice& slice : slices) slice.guardSteps.assign(len + 1, 0);
    // A Monte Carlo edge correction draws from the dataset's generator, so
    // those are taken one after the other in pair order, by the block pass.
    if (slices.size() == 1 && !region.is<FacetSet>())
        cf::SumOnePass(ctx, region, in, grid, sums, counts.guardCount.data(),
                       slices[0].guardSteps.data(), slices[0].found);
    else
        cf::SumInBlocks(ctx, region, in, grid, sums, counts.guardCount.data(), slices);
    if (in.countGuards) {
        long long running = 0;
        for (int l = 1; l <= n; ++l) {
            for (const cf::PairSlice& slice : slices)
                running += slice.guardSteps[static_cast<std::size_t>(l)];
            stats.Lgd()[static_cast<std::size_t>(l)] += static_cast<double>(running);
        }
    }
}

}  // namespace

void ComputeCFs_Both(RunContext& ctx, const CorrelationOptions& options, Stats& stats,
                     BoundingBox& region, const HoleSet* holes) {
    ComputeCFs_Both(ctx, options, stats, region, holes, ctx.scratch->Get<CorrelationWorkspace>());
}

void ComputeCFs_Both(RunContext& ctx, const CorrelationOptions& options, Stats& stats,
                     BoundingBox& region, const HoleSet* holes, CorrelationWorkspace& workspace) {
    const int n = stats.numTestDistances;
    const CrystalArray& xls = *region.crystals;
    const cf::PairScope scope = cf::ScopeOf(options, stats, xls);
    const int numXls = scope.numXls;
    const double mu = options.volumeMarks ? stats.meanExtVol : stats.meanRadiusCF;
    cf::PairCounts counts(static_cast<std::size_t>(std::max(n, 0)) + 1);

    ctx.reporter.setupProgress(Phase("Calculating L, PCF, MCF...", 0, numXls, 0));

    // Border distances, once per crystal.
    std::vector<double> border(static_cast<std::size_t>(std::max(numXls, 0)));
    for (int i = 0; i < numXls; ++i)
        border[static_cast<std::size_t>(i)] =
            NearestSideHoleDist(region, holes, xls.xls[static_cast<std::size_t>(i)].center);

    const cf::CFSums sums{stats.L().data(),        stats.Lgd().data(),
                          stats.PCF().data(),      stats.MCF().data(),
                          stats.MCF3().data(),     stats.PCFgd().data(),
                          stats.MCFgd().data(),    stats.MCF3gd().data(),
                          counts.pairCount.data(), counts.guardPairCount.data()};
    if (ctx.straightforward)
        cf::SumStraightforward(ctx, options, region, numXls, scope.c + scope.hMax, border.data(),
                               sums, counts.guardCount.data(), n, stats.testDistances.data(),
                               scope.c);
    else
        SumIndexed(ctx, options, stats, region, border, scope, sums, counts, workspace);
    cf::FinishCorrelationSums(ctx, stats, region, holes, counts, mu, options.volumePoints);
}

}  // namespace korvale
