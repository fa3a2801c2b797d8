#pragma once
// How many draws the correlation functions take over a hull, counted ahead
// of them: the translation corrections of their pairs and the guard volumes
// of their test distances (see HullEdgeCorrection.h for the draws of each).
#include <cstdint>
#include <optional>

namespace korvale {

class BoundingBox;
class CorrelationWorkspace;
struct CorrelationOptions;
class HoleSet;
struct RunContext;
struct Stats;

// How many draws ComputeCFs_Both(ctx, options, stats, region, holes) takes
// from ctx.rng, found without drawing,
// where that is cheap: a hull whose estimates are drawn in batches (a known
// number of draws per pair within reach and per guarded test distance),
// without holes, with the indexed searches. None otherwise. So the generator can be moved past the
// correlation functions while they run elsewhere from a copy of it. The
// search's storage is ctx's (or the workspace given).
std::optional<std::uint64_t> CorrelationDraws(const RunContext& ctx,
                                              const CorrelationOptions& options, const Stats& stats,
                                              const BoundingBox& region, const HoleSet* holes);
std::optional<std::uint64_t> CorrelationDraws(const RunContext& ctx,
                                              const CorrelationOptions& options, const Stats& stats,
                                              const BoundingBox& region, const HoleSet* holes,
                                              CorrelationWorkspace& workspace);
// Whether CorrelationDraws knows the draws in this region.
bool CorrelationDrawsKnown(const RunContext& ctx, const BoundingBox& region, const HoleSet* holes);

}  // namespace korvale
