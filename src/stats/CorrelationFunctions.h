#pragma once
#include <cstdint>

namespace korvale {

class BoundingBox;
struct CorrelationOptions;
class CorrelationWorkspace;
class HoleSet;
struct RunContext;
struct Stats;

// The estimate of the squared intensity that normalises L and the pair
// correlation function: a (a - 1) / V^2 with a the crystals counted and V the
// counting volume (less the holes, by Monte Carlo, when holes are given). A
// measured record counts the centres inside its counting shape, a
// simulation record takes `numXlsUsed` and the primitive's volume.
// The Monte Carlo estimate (of volumePoints points) draws from ctx.rng.
double FindIntensitySquared(RunContext& ctx, const Stats& stats, const BoundingBox& region,
                            const HoleSet* holes, std::int32_t volumePoints);

// The eight correlation curves at the record's test distances, with the
// working storage of ctx (or the workspace given).
void ComputeCFs_Both(RunContext& ctx, const CorrelationOptions& options, Stats& stats,
                     BoundingBox& region, const HoleSet* holes);
void ComputeCFs_Both(RunContext& ctx, const CorrelationOptions& options, Stats& stats,
                     BoundingBox& region, const HoleSet* holes, CorrelationWorkspace& workspace);

}  // namespace korvale
