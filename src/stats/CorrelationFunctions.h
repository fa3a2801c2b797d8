#pragma once
#include <cstdint>
#include <optional>

namespace korvale {

class BoundingBox;
class HoleSet;
struct RunContext;
struct Stats;

// The estimate of the squared intensity that normalises L and the pair
// correlation function: a (a - 1) / V^2 with a the crystals counted and V the
// counting volume (less the holes, by Monte Carlo, when holes are given). A
// measured record counts the centres inside its counting shape, a
// simulation record takes `numXlsUsed` and the primitive's volume.
// The Monte Carlo estimate draws from ctx.rng.
double FindIntensitySquared(RunContext& ctx, const Stats& stats, const BoundingBox& region,
                            const HoleSet* holes);

// The eight correlation curves at the record's test distances.
void ComputeCFs_Both(RunContext& ctx, Stats& stats, BoundingBox& region, const HoleSet* holes);

// How many draws ComputeCFs_Both(ctx, stats, region, holes) takes from
// ctx.rng, found without drawing, where that is cheap: a hull whose
// estimates are drawn in batches (a known number of draws per pair within
// reach and per guarded test distance), without holes, with the indexed
// searches. None otherwise. So the generator can be moved past the
// correlation functions while they run elsewhere from a copy of it.
std::optional<std::uint64_t> CorrelationDraws(const RunContext& ctx, const Stats& stats,
                                              const BoundingBox& region, const HoleSet* holes);
// Whether CorrelationDraws knows the draws in this region.
bool CorrelationDrawsKnown(const RunContext& ctx, const BoundingBox& region, const HoleSet* holes);

}  // namespace korvale
