#pragma once
// The last step of the correlation functions: the pair sums made into the
// curves, normalised by the squared intensity and the guard volumes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvale {

class BoundingBox;
class HoleSet;
struct RunContext;
struct Stats;

namespace cf {

// Per test distance: centres at least h from the border, pairs inside the
// kernel window, and the same for the guard estimators (counted once per
// qualifying centre); indexed by l like the curves.
struct PairCounts {
    std::vector<long> guardCount, pairCount, guardPairCount;
    explicit PairCounts(std::size_t len) : guardCount(len), pairCount(len), guardPairCount(len) {}
};

// Turns the record's sums into L, PCF, MCF, MCF3 and their guard-area
// forms, mu being the mean mark. Draws the intensity's and the guard
// volumes' Monte Carlo estimates (where they are not closed forms, of
// volumePoints points) from ctx.rng.
void FinishCorrelationSums(RunContext& ctx, Stats& stats, const BoundingBox& region,
                           const HoleSet* holes, const PairCounts& counts, double mu,
                           std::int32_t volumePoints);

}  // namespace cf
}  // namespace korvale
