#pragma once
#include <cstdint>

namespace korvale {

class BoundingBox;
struct RunContext;
class HoleSet;

// The crystal volume fraction of the region by Monte Carlo: the share of
// random points of the region (outside the holes) that lie strictly inside
// some crystal. searchDist bounds the centre distance worth testing (the
// largest radius). count is the number of points (the settings' `MCReps`,
// or RoughVolumeFractionPoints of it for a rough estimate). From 20 points on
// it is rounded down to a multiple of 20 and drawn in batches of 20 with a
// stop check per batch; fewer points post a warning first. Draws from ctx.rng; throws a message
// when the crystals' sorted list is out of date, and StopRequested on a stop.
double GetVolumeFraction(RunContext& ctx, BoundingBox& region, double searchDist,
                         std::int32_t count, const HoleSet* holes);
// The same draws, progress, stop checks, warning and list check without
// testing a single point, for a record whose fraction nobody reads: ctx.rng
// ends where GetVolumeFraction would leave it.
void SkipVolumeFraction(RunContext& ctx, BoundingBox& region, std::int32_t count,
                        const HoleSet* holes);
// The points of a rough estimate where a full one takes `points`
// (BoundingBox::GetMCVolFracGranularity's mode -2 is its granularity).
std::int32_t RoughVolumeFractionPoints(std::int32_t points);

}  // namespace korvale
