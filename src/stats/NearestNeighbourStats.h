#pragma once
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/Crystal.h"

namespace korvale {

class BoundingBox;
class CrystalArray;
class HoleSet;
struct RunContext;
struct Stats;

// The border distance of a point: the region's nearest side, or a nearer
// hole surface.
double NearestSideHoleDist(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p);
// The `near` value of a crystal that has no neighbour nearer than the border.
// Kept apart from 0 so that a crystal whose nearest neighbour is the crystal
// at index 0 still counts; reports print it as 0.
inline constexpr int kNoNeighbour = -1;

// A crystal's nearest neighbour nearer than the border (`near`, the
// neighbour's index, kNoNeighbour when none; `dist`, its distance, else the
// border's) and its smallest gap to another sphere or the border
// (`edgeToEdge`).
struct NearestNeighbour {
    int near = kNoNeighbour;
    double dist = 0, edgeToEdge = 0;
};
// Those of every crystal of xls (in index order) in the region, the holes
// (may be null) acting as a border too. ctx gives the progress, the threads
// and the choice of the straightforward scan.
std::vector<NearestNeighbour> FindNeighbours(RunContext& ctx, const std::vector<Crystal>& xls,
                                             const BoundingBox& region, const HoleSet* holes);
// Writes them into the crystals' near, dist and edgeToEdge.
void StoreNeighbours(const std::vector<NearestNeighbour>& found, std::vector<Crystal>& xls);
// Both, for the region's crystals.
void ComputeNeighbors(RunContext& ctx, BoundingBox& region, const HoleSet* holes);
// Separation and nearest-neighbour radius statistics, ordering and
// isolation indices, from the neighbours ComputeNeighbors found, for a
// pattern of the given intensity and mean radius.
struct NeighbourFigures {
    int numValidCrystals = 0, numValidPairs = 0;
    double minSeparation = 0, maxSeparation = 0, meanSeparation = 0, separationSD = 0;
    double minNNRadius = 0, maxNNRadius = 0, meanNNRadius = 0, nnRadiusSD = 0;
    double orderingIndex = 0, orderingTTest = 0, isolationIndex = 0;
};
NeighbourFigures NeighbourFiguresOf(RunContext& ctx, const CrystalArray& xls, double intensity,
                                    double meanRadius);
void StoreNeighbourFigures(const NeighbourFigures& figures, Stats& stats);
// The same with the record's intensity and mean radius, stored in it.
void ComputeNNStats(RunContext& ctx, Stats& stats, const BoundingBox& region);

// True when ComputeNeighbors found a neighbour nearer than the border.
inline bool HasNeighbour(const Crystal& xl) { return xl.near >= 0; }

// The `near` column of the reports: the neighbour's index, 0 when none.
inline int ReportedNear(const Crystal& xl) { return HasNeighbour(xl) ? xl.near : 0; }

}  // namespace korvale
