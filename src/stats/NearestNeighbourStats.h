#pragma once
#include <cstdint>

#include "core/Point3DFloat.h"
#include "crystals/Crystal.h"

namespace korvale {

class BoundingBox;
class HoleSet;
struct RunContext;
struct Stats;

// The border distance of a point: the region's nearest side, or a nearer
// hole surface.
double NearestSideHoleDist(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p);
// Every crystal's nearest neighbour nearer than the border (`near`, `dist`)
// and its smallest gap to another sphere or the border (`edgeToEdge`).
void ComputeNeighbors(RunContext& ctx, BoundingBox& region, const HoleSet* holes);
// Separation and nearest-neighbour radius statistics, ordering and
// isolation indices.
void ComputeNNStats(RunContext& ctx, Stats& stats, const BoundingBox& region);

// The `near` value of a crystal that has no neighbour nearer than the border.
// Kept apart from 0 so that a crystal whose nearest neighbour is the crystal
// at index 0 still counts; reports print it as 0.
inline constexpr int kNoNeighbour = -1;

// True when ComputeNeighbors found a neighbour nearer than the border.
inline bool HasNeighbour(const Crystal& xl) { return xl.near >= 0; }

// The `near` column of the reports: the neighbour's index, 0 when none.
inline int ReportedNear(const Crystal& xl) { return HasNeighbour(xl) ? xl.near : 0; }

}  // namespace korvale
