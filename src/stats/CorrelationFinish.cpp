/*
 * Turns the raw pair sums into the final curves, in place. The squared intensity is found first,
 * then the guard volumes, and one loop over the test distances normalises each curve. Because the
 * sums are overwritten, the step must run exactly once per set of sums. The estimates share one
 * random generator, so changing the order of the draws changes the results.
 */
#include "stats/CorrelationFinish.h"

#include <cmath>

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/CorrelationFunctions.h"
#include "stats/EdgeCorrection.h"
#include "stats/HullEdgeCorrection.h"
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"

namespace korvale {

double FindIntensitySquared(RunContext& ctx, const Stats& stats, const BoundingBox& region,
                            const HoleSet* holes, std::int32_t volumePoints) {
    const SideSet& counting = IntensityCountingShape(region);
    const bool own = CountsOwnIntensity(ctx, stats, region);
    // The count and the volume must refer to the same shape, so own switches both.
    const double a = own ? counting.NumPointsInBox(*region.crystals) : stats.numXlsUsed;
    double volume;
    if (!holes) {
        volume = own ? counting.Volume() : region.Volume();
    } else {
        const SideSet& sampling = IntensitySamplingShape(region);
        const std::int32_t reps = volumePoints;
        long n = 0;
        for (std::int32_t i = 0; i < reps; ++i) {
            const Point3DFloat p = sampling.RandPtInPrimitive(ctx.rng);
            if (counting.RawPointInBox(p, 0) && !holes->PointInHole(p)) ++n;
        }
        // The share of points that hit the shape outside the holes scales the sampling volume: 800
        // hits of 1000 in a volume of 100 give 80.
        volume = sampling.Volume() * n / reps;
    }
    // Counts ordered pairs of different crystals, so this is not the square of a / volume: 41
    // crystals in a volume of 80 give 41 * 40 / 6400 = 0.25625.
    return a * (a - 1) / (volume * volume);
}

namespace cf {

void FinishCorrelationSums(RunContext& ctx, Stats& stats, const BoundingBox& region,
                           const HoleSet* holes, const PairCounts& counts, double mu,
                           std::int32_t volumePoints) {
    const int n = stats.numTestDistances;
    const std::vector<double>& h = stats.testDistances;
    const std::vector<long>& guardCount = counts.guardCount;
    stats.intensitySquared = FindIntensitySquared(ctx, stats, region, holes, volumePoints);
    const double lambda2 = stats.intensitySquared;
    const double lambda = stats.intensity;
    // A hull's guard volumes (Monte Carlo, one distance after another) are
    // drawn for all distances at once, on all threads.
    const bool hullGuards = !ctx.straightforward && HullEstimatesApply(region);
    const std::vector<double> hullGuard =
        hullGuards
            ? HullGuardVolumes(region, holes, h, guardCount, volumePoints, ctx.rng, WorkersOf(ctx))
            : std::vector<double>();
    auto guardVolume = [&](std::size_t l, double hl) {
        return hullGuards ? hullGuard[l] : VolumeMinusGuard(ctx, region, holes, hl, volumePoints);
    };
    std::vector<double>& L = stats.L();
    std::vector<double>& Lgd = stats.Lgd();
    std::vector<double>& PCF = stats.PCF();
    std::vector<double>& PCFgd = stats.PCFgd();
    std::vector<double>& MCF = stats.MCF();
    std::vector<double>& MCF3 = stats.MCF3();
    std::vector<double>& MCFgd = stats.MCFgd();
    std::vector<double>& MCF3gd = stats.MCF3gd();
    for (int l = 1; l <= n; ++l) {
        const std::size_t ls = static_cast<std::size_t>(l);
        const double hl = h[ls];
        const long pairs = counts.pairCount[ls], guardPairs = counts.guardPairCount[ls];
        // 0.75 / pi inverts the volume of a sphere, so a pattern without clustering or ordering
        // gives about 0. At h = 2 the sphere's 33.51 becomes 8, its cube root 2, and 2 - 2 = 0.
        L[ls] = std::pow(L[ls] / lambda2 * 0.75 / kPi, 1.0 / 3.0) - hl;
        PCF[ls] = PCF[ls] / lambda2;
        MCF[ls] = MCF[ls] / (mu * mu * lambda2);
        // PCF must already be normalised here, since lambda2 cancels in the quotient. With sums of
        // 48 and 8, mu = 2 and lambda2 = 4, MCF is 3, PCF is 2 and the result 1.5.
        MCF[ls] = PCF[ls] != 0 ? MCF[ls] / PCF[ls] : 0;
        if (pairs != 0) MCF3[ls] = MCF3[ls] / (static_cast<double>(pairs) * mu);
        // Without a centre this far from the border no guard volume is asked for, and the entry
        // stays as it was.
        if (guardCount[ls] >= 1)
            Lgd[ls] =
                std::pow(Lgd[ls] / (guardVolume(ls, hl) * lambda2) * 0.75 / kPi, 1.0 / 3.0) - hl;
        const double guards = static_cast<double>(guardCount[ls]);
        // The guard form averages over the qualifying centres, so it divides by their number and a
        // single lambda.
        PCFgd[ls] = PCFgd[ls] / (guards * lambda);
        MCFgd[ls] = MCFgd[ls] / (guards * mu * mu * lambda);
        MCFgd[ls] = PCFgd[ls] != 0 ? MCFgd[ls] / PCFgd[ls] : 0;
        if (guardPairs != 0) MCF3gd[ls] = MCF3gd[ls] / (static_cast<double>(guardPairs) * mu);
    }
}

}  // namespace cf
}  // namespace korvale
