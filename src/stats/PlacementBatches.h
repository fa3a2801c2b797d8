#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/OverlapIndex.h"

namespace korvale {

class BoundingBox;
class HoleSet;
struct PrefStruct;
struct RunContext;

// What a simulation's placement keeps from one simulation to the next (on
// the run's scratch shelf): the index of the crystals placed, whose cells a
// fresh allocation would first zero and fault in every time, and the
// batches' room.
struct PlacementRoom {
    PlacementIndex index;
    std::vector<Point3DFloat> points;  // a batch's
    // A batch's points by cell: per hashed cell its last point, per point
    // the one before it in the same hashed cell (-1: none).
    std::vector<std::int32_t> cellLast, cellPrevious;
    std::vector<unsigned char> clear;  // no crystal could refuse the point
};

// The placement rule of a simulation: the arguments of CrystalIntersects.
struct PlacementRule {
    const PlacementTestOptions& test;
    bool placement;
    double F;
    double beta;
};

// The tries of a large simulation's placement, most of their tests settled
// on the run's helper threads. The points of a box are known before their
// tries (three draws each, never refused), so a batch of the next points is
// drawn at once and each is looked at, side by side, for any crystal that
// could refuse it whichever of the remaining radii it tries for: a crystal
// placed before the batch, or an earlier point of the batch, nearer than
// the farthest a refusal reaches. Most points have none and are accepted
// without a test; the others are tested in turn as the one-by-one loop
// tests them. The crystals, failure counts, progress and stop checks and
// the generator's state are those of trying the points one by one.
//
// Places radii[order[0]], radii[order[1]], ... (room.index and the array
// already hold the crystals before them) with points of the region's
// primitive. Returns false when a crystal found no place in
// kNumTriesToPlaceXl tries; the generator then stands after its last try.
bool PlaceInBatches(RunContext& ctx, const BoundingBox& region, CrystalArray& xls,
                    PlacementRoom& room, const std::vector<double>& radii,
                    const std::vector<std::size_t>& order, const PlacementRule& rule,
                    const HoleSet* holes, long& crit1Failures, long& crit2Failures);

// Whether PlaceInBatches can place these radii in this region: a box whose
// points take three draws each, finite radii.
bool CanPlaceInBatches(const BoundingBox& region, const std::vector<double>& radii);

// The points a batch draws at most.
inline constexpr std::size_t kPlacementBatch = 32768;

}  // namespace korvale
