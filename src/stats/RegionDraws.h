#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Point3DFloat.h"
#include "core/Rand48.h"

namespace korvale {

class BoundingBox;
class HoleSet;
class HullGrid;
class WorkerPool;

// The random points of a hull region, drawn ahead and tested on several
// threads. A hull's random point is the first of a run of points of its
// quick-reject cube that the facets take (and, with holes, that no hole
// holds); every cube point costs exactly three draws, so the run can be
// drawn in batches from where the generator stands, each thread skipping
// ahead to its part, and the points handed out one by one with the
// generator set to exactly where the one-by-one loop would leave it.
// Should anything else draw between two calls, the stream notices (the
// generator is not where it left it) and starts again from there.
//
// For any other region, or without the fast path, the region draws itself.
class RegionDraws {
  public:
    // notHole: the points of RandPtInPrimitiveNotHole (holes may be none),
    // else those of RandPtInPrimitive without a probability model.
    RegionDraws(const BoundingBox& region, const HoleSet* holes, bool notHole, WorkerPool* pool,
                bool fast);
    ~RegionDraws();
    RegionDraws(const RegionDraws&) = delete;
    RegionDraws& operator=(const RegionDraws&) = delete;

    // The next point, drawn from `rng` (the run's generator; the region's
    // own loop, when it draws instead, takes the same one).
    Point3DFloat Next(Rand48& rng);

    // The point that Next would give from `rng`, without drawing it, where
    // that is cheap to know (a box's points); false elsewhere.
    bool Peek(const Rand48& rng, Point3DFloat& p) const;

    // Whether Accepted can serve: a hull's points without holes to avoid.
    bool Batched() const;
    // The points that `wanted` calls of Next would give from the generator
    // state `from`, all drawn and tested on the pool's threads at once:
    // points[k] and drawsAfter[k], the draws from `from` to just after it.
    // Fewer (their number is returned) when the run meets a point whose test
    // fails or as many refused points in a row as the region's cap: Next
    // ends that run its own way.
    std::size_t Accepted(const Rand48& from, std::size_t wanted, std::vector<Point3DFloat>& points,
                         std::vector<std::uint64_t>& drawsAfter);

  private:
    // Draws `count` cube points from `from` after its first `before` ones
    // (on all threads) into candidates_, with their verdicts in accepted_.
    void Judge(const Rand48& from, std::size_t before, std::size_t count);
    void Refill();
    Point3DFloat Plain(Rand48& rng) const;

    const BoundingBox& region_;
    const HoleSet* holes_;
    bool notHole_;
    WorkerPool* pool_;
    std::shared_ptr<const HullGrid> grid_;  // none: the region draws itself
    // A cube or a box without holes to avoid (with `fast`): its points are
    // drawn from low to high corner here.
    bool box_ = false;
    Point3DFloat boxLow_, boxHigh_;
    // The run of cube points from start_: candidates_[0] is the point after
    // `first_` points of the run, and at_ stands after `taken_` points.
    Rand48 start_, at_;
    bool started_ = false;
    std::size_t first_ = 0, taken_ = 0;
    std::vector<Point3DFloat> candidates_;
    std::vector<unsigned char> accepted_;  // 0 refused by the facets, 1 in a hole, 2 taken
    std::size_t batch_ = 0;
};

}  // namespace korvale
