#include "stats/PlacementBatches.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/ParallelFor.h"
#include "core/Rand48.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/OverlapIndex.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/RandomSimulation.h"

namespace korvale {

namespace {

constexpr std::uint64_t kDrawsPerPoint = 3;
// Points per slice when they are drawn, and when they are looked at.
constexpr std::size_t kDrawsSlice = 4096;
constexpr std::size_t kLookSlice = 256;
// How far ahead the memory is asked for the cells an accepted point goes to.
constexpr std::size_t kPushAhead = 16;
// A squared distance above the squared reach times this cannot be within
// the reach, whatever the rounding of the distance and the tests.
constexpr double kRoundingSlack = 1 + 1e-9;

// Whether a crystal at squared distance dsq lies beyond `reach`.
bool Beyond(double dsq, double reach) { return dsq > reach * reach * kRoundingSlack; }

double SquaredDistance(const PlacementIndex::Entry& e, const Point3DFloat& p) {
    const double dx = e.x - p.x, dy = e.y - p.y, dz = e.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

// The points of a batch by cubic cells at least `reach` wide, hashed into a
// table: every point within `reach` of another lies in one of the 27 cells
// around it (two cells in one place of the table only cost distance tests).
class BatchCells {
  public:
    BatchCells(const std::vector<Point3DFloat>& points, const Point3DFloat& low, double reach,
               std::vector<std::int32_t>& last, std::vector<std::int32_t>& previous)
        : points_(points),
          low_(low),
          inv_(1 / std::fmax(reach * 1.001, 1e-12)),
          last_(last),
          previous_(previous) {
        std::size_t size = 64;
        while (size < 2 * points.size()) size *= 2;
        mask_ = size - 1;
        last_.assign(size, -1);
        previous_.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::int64_t c[3];
            CellOf(points[i], c);
            std::int32_t& head = last_[Slot(c[0], c[1], c[2])];
            previous_[i] = head;
            head = static_cast<std::int32_t>(i);
        }
    }

    // Whether a point before point i lies within `reach` of it.
    bool EarlierWithin(std::size_t i, double reach) const {
        const Point3DFloat& p = points_[i];
        std::int64_t c[3];
        CellOf(p, c);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz)
                    for (std::int32_t k = last_[Slot(c[0] + dx, c[1] + dy, c[2] + dz)]; k >= 0;
                         k = previous_[static_cast<std::size_t>(k)]) {
                        const auto j = static_cast<std::size_t>(k);
                        if (j >= i) continue;
                        const Point3DFloat& q = points_[j];
                        const double ex = q.x - p.x, ey = q.y - p.y, ez = q.z - p.z;
                        if (!Beyond(ex * ex + ey * ey + ez * ez, reach)) return true;
                    }
        return false;
    }

  private:
    void CellOf(const Point3DFloat& p, std::int64_t c[3]) const {
        c[0] = static_cast<std::int64_t>(std::floor((p.x - low_.x) * inv_));
        c[1] = static_cast<std::int64_t>(std::floor((p.y - low_.y) * inv_));
        c[2] = static_cast<std::int64_t>(std::floor((p.z - low_.z) * inv_));
    }
    std::size_t Slot(std::int64_t x, std::int64_t y, std::int64_t z) const {
        const auto h = (static_cast<std::uint64_t>(x) * 73856093u) ^
                       (static_cast<std::uint64_t>(y) * 19349663u) ^
                       (static_cast<std::uint64_t>(z) * 83492791u);
        return static_cast<std::size_t>(h) & mask_;
    }

    const std::vector<Point3DFloat>& points_;
    Point3DFloat low_;
    double inv_;
    std::size_t mask_ = 0;
    std::vector<std::int32_t>& last_;
    std::vector<std::int32_t>& previous_;
};

}  // namespace

bool CanPlaceInBatches(const BoundingBox& region, const std::vector<double>& radii) {
    if (!(region.is<Cube>() || region.is<RectPrism>())) return false;
    for (double r : radii)
        if (!std::isfinite(r)) return false;
    // A box's point is three draws (RegionDraws::Peek): the batches skip
    // ahead by that much a point.
    Rand48 drawn(1), skipped(1);
    region.RandPtInPrimitive(drawn);
    skipped.Skip(kDrawsPerPoint);
    return drawn.State() == skipped.State();
}

bool PlaceInBatches(RunContext& ctx, const BoundingBox& region, CrystalArray& xls,
                    PlacementRoom& room, const std::vector<double>& radii,
                    const std::vector<std::size_t>& order, const PlacementRule& rule,
                    const HoleSet* holes, long& crit1Failures, long& crit2Failures) {
    WorkerPool* const pool = WorkersOf(ctx);
    // A crystal of radius rn refuses one of radius r only from nearer than
    // |rn| + |r| (times the spacing rule's factor, when it applies).
    double stretch = 1;
    if (rule.test.diffusionSpacing)
        stretch = std::fmax(1.0, std::fabs(std::pow(rule.F, -0.3333333333333333) * rule.beta));
    // The largest |r| of the crystals from order[k] on: whichever of them a
    // point of the batch tries for, its radius is no larger.
    std::vector<double> largestFrom(order.size() + 1, 0);
    for (std::size_t k = order.size(); k-- > 0;)
        largestFrom[k] = std::fmax(largestFrom[k + 1], std::fabs(radii[order[k]]));
    Point3DFloat low, high;
    ShapeBox(region, low, high);
    (void)high;

    PlacementIndex& index = room.index;
    std::vector<Point3DFloat>& points = room.points;
    std::vector<unsigned char>& clear = room.clear;
    std::size_t next = 0;  // the crystal being placed, in `order`
    int tries = 0;         // its tries so far
    while (next < order.size()) {
        const std::size_t left = order.size() - next;
        const std::size_t count = std::min(kPlacementBatch, left + left / 64 + 16);
        const double r = largestFrom[next];
        const double farthest = stretch * (std::fmax(index.MaxAbsRadius(), r) + r);
        const double between = stretch * 2 * r;
        const Rand48 start = ctx.rng;
        points.resize(count);
        clear.resize(count);
        ParallelFor(
            pool, count,
            [&](std::size_t, std::size_t first, std::size_t last) {
                Rand48 rng = start;
                rng.Skip(kDrawsPerPoint * first);
                for (std::size_t i = first; i < last; ++i)
                    points[i] = region.RandPtInPrimitive(rng);
            },
            kDrawsSlice);
        const BatchCells cells(points, low, between, room.cellLast, room.cellPrevious);
        ParallelFor(
            pool, count,
            [&](std::size_t, std::size_t first, std::size_t last) {
                for (std::size_t i = first; i < last; ++i) {
                    const Point3DFloat& p = points[i];
                    bool near = index.Visit(p, index.Slack(farthest),
                                            [&](const PlacementIndex::Entry& e, std::int32_t) {
                                                return !Beyond(SquaredDistance(e, p),
                                                               stretch * (std::fabs(e.r) + r));
                                            });
                    clear[i] = !near && !cells.EarlierWithin(i, between);
                }
            },
            kLookSlice);

        // The tries in turn: a clear point is accepted as the test would
        // accept it (every crystal placed before it lies beyond its reach).
        std::size_t taken = 0;
        while (taken < count && next < order.size()) {
            const std::size_t i = taken++;
            const std::size_t j = order[next];
            if (tries == 0) {
                ctx.reporter.progress(static_cast<double>(j));
                ctx.reporter.StopCheck();
            }
            Crystal xl;
            xl.r = radii[j];
            xl.center = points[i];
            const int test = clear[i] ? 0
                                      : CrystalIntersectsIndexed(rule.test, xls, index, xl,
                                                                 rule.placement, rule.F, rule.beta);
            if (test == 1)
                ++crit1Failures;
            else if (test == 2)
                ++crit2Failures;
            if (test == 0 && !(holes && holes->PointInHole(xl.center))) {
                if (i + kPushAhead < count) index.PrefetchPush(points[i + kPushAhead]);
                index.Push(xls, xl);
                ++next;
                tries = 0;
            } else if (++tries == kNumTriesToPlaceXl) {
                ctx.rng = start;
                ctx.rng.Skip(kDrawsPerPoint * taken);
                return false;
            }
        }
        ctx.rng = start;
        ctx.rng.Skip(kDrawsPerPoint * taken);
    }
    return true;
}

}  // namespace korvale
