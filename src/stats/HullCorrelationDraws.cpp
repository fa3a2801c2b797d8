/*
 * Predicts how many random numbers the correlation functions will use over a hull, without
 * touching the generator. The crystal centres give two counts, the pairs within reach and the test
 * distances that need a guard volume, and each is converted to draws with the matching option. The
 * result must equal what is really drawn, or a generator moved ahead by it would continue from the
 * wrong place.
 */
#include "stats/HullCorrelationDraws.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "geometry/RegionTests.h"
#include "stats/CorrelationOptions.h"
#include "stats/CorrelationPairs.h"
#include "stats/CorrelationWorkspace.h"
#include "stats/HullEdgeCorrection.h"
#include "stats/Stats.h"

namespace korvale {

bool CorrelationDrawsKnown(const RunContext& ctx, const BoundingBox& region, const HoleSet* holes) {
    return !holes && !ctx.straightforward && region.is<FacetSet>() && HullEstimatesApply(region);
}

std::optional<std::uint64_t> CorrelationDraws(const RunContext& ctx,
                                              const CorrelationOptions& options, const Stats& stats,
                                              const BoundingBox& region, const HoleSet* holes) {
    return CorrelationDraws(ctx, options, stats, region, holes,
                            ctx.scratch->Get<CorrelationWorkspace>());
}

std::optional<std::uint64_t> CorrelationDraws(const RunContext& ctx,
                                              const CorrelationOptions& options, const Stats& stats,
                                              const BoundingBox& region, const HoleSet* holes,
                                              CorrelationWorkspace& workspace) {
    // Past this check holes is null and the region is a hull, which the counting below relies on.
    if (!CorrelationDrawsKnown(ctx, region, holes)) return std::nullopt;
    // The same pairs and test distances as ComputeCFs_Both takes.
    const int n = stats.numTestDistances;
    const std::vector<double>& h = stats.testDistances;
    const CrystalArray& xls = *region.crystals;
    const cf::PairScope scope = cf::ScopeOf(options, stats, xls);
    const double reach = scope.c + scope.hMax;
    const auto count = static_cast<std::size_t>(std::max(scope.numXls, 0));
    std::vector<Point3DFloat> centre(count);
    // A guard volume is drawn at every test distance some centre is that
    // far from the border.
    // (The region's distances through its grid: the same values, fewer
    // facets visited.)
    const RegionTests tests(region, true);
    // Starting at minus infinity means that without crystals no distance is guarded.
    double farthest = -INFINITY;
    for (std::size_t k = 0; k < count; ++k) {
        centre[k] = xls.xls[k].center;
        const double g = tests.NearestSideHoleDist(holes, centre[k]);
        if (g > farthest) farthest = g;
    }
    // Some centre lies at least h[l] from the border exactly when the farthest one does, so one
    // maximum is enough: farthest 2.5 with distances 1, 2, 3 gives 2.
    std::size_t guarded = 0;
    for (std::size_t l = 1; l <= static_cast<std::size_t>(std::max(n, 0)) && l < h.size(); ++l)
        if (farthest >= h[l]) ++guarded;
    // The grid must be built from these centres with this reach before the pairs are counted in
    // it.
    workspace.drawGrid.Build(centre.data(), count, reach);
    const std::size_t pairs =
        cf::CountPairsWithin(workspace.drawGrid, workspace.drawQuery, count, reach);
    return HullTranslationDraws(pairs, options.translationPoints) +
           HullGuardDraws(guarded, options.volumePoints);
}

}  // namespace korvale
