#include "stats/RegionDraws.h"

#include <algorithm>

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/HullGrid.h"
#include "stats/ChunkedFor.h"
#include "stats/CubeDraws.h"

namespace korvale {

namespace {

constexpr std::uint64_t kDrawsPerCubePoint = 3;
constexpr std::size_t kFirstBatch = 256, kLargestBatch = 1 << 15;
// The rejection caps of the region's own loops (SideSet::RandPtInPrimitive
// and BoundingBox::RandPtInPrimitiveNotHole). When a run reaches one, the
// generator is set back and the region's loop runs instead, which ends the
// same way with its own error.
constexpr long kRejectionCap = 2000000;
constexpr long kHoleRedrawCap = 2000000;

// kFailed: the point's test raised an error, which only counts if the
// one-by-one loop gets that far.
enum : unsigned char { kRefused = 0, kInHole = 1, kTaken = 2, kFailed = 3 };

}  // namespace

RegionDraws::RegionDraws(const BoundingBox& region, const HoleSet* holes, bool notHole,
                         WorkerPool* pool, bool fast)
    : region_(region), holes_(holes), notHole_(notHole), pool_(pool) {
    if (!fast) return;
    grid_ = HullGrid::ForRegion(region);
    // A cube's or a box's point drawn here: SideSet::RandPtInPrimitive's
    // uniform point without asking the region for its kind every time (with
    // holes to avoid, the region's loop draws).
    if (notHole_ && holes_) return;
    const Point3DFloat c = region.center.point;
    Point3DFloat edges;
    if (region.is<Cube>()) {
        const double side = region.as<Cube>().sideLen;
        edges = {side, side, side};
    } else if (region.is<RectPrism>()) {
        edges = region.as<RectPrism>().dimensions;
    } else {
        return;
    }
    box_ = true;
    boxLow_ = c - edges / 2;
    boxHigh_ = {c.x + edges.x / 2, c.y + edges.y / 2, c.z + edges.z / 2};
}

RegionDraws::~RegionDraws() = default;

Point3DFloat RegionDraws::Plain(Rand48& rng) const {
    if (box_) {
        // Three draws in axis order, as the region draws them.
        Point3DFloat p;
        p.x = RandomDbl(rng, boxLow_.x, boxHigh_.x);
        p.y = RandomDbl(rng, boxLow_.y, boxHigh_.y);
        p.z = RandomDbl(rng, boxLow_.z, boxHigh_.z);
        return p;
    }
    if (!notHole_) return region_.RandPtInPrimitive(rng);
    Point3DFloat p;
    region_.RandPtInPrimitiveNotHole(rng, p, holes_);
    return p;
}

void RegionDraws::Judge(const Rand48& from, std::size_t before, std::size_t count) {
    candidates_.resize(count);
    accepted_.resize(count);
    const SideSet& cube = *region_.exscribedBox;
    const double edge = cube.as<Cube>().sideLen;
    const Point3DFloat offset = region_.offset;
    ChunkedFor(pool_, count, 512, [&](std::size_t, std::size_t first, std::size_t last) {
        Rand48 local = from;
        local.Skip(kDrawsPerCubePoint * (before + first));
        CubeDraws points(cube.center.point, edge, local);
        for (std::size_t i = first; i < last; ++i) {
            const Point3DFloat p = points.Next();
            candidates_[i] = p;
            try {
                if (!grid_->RawInside(p + offset, offset))
                    accepted_[i] = kRefused;
                else if (notHole_ && holes_ && holes_->PointInHole(p))
                    accepted_[i] = kInHole;
                else
                    accepted_[i] = kTaken;
            } catch (...) {
                accepted_[i] = kFailed;
            }
        }
    });
}

void RegionDraws::Refill() {
    first_ = taken_;
    Judge(start_, first_, batch_);
    batch_ = std::min(2 * batch_, kLargestBatch);
}

bool RegionDraws::Batched() const { return grid_ && !(notHole_ && holes_); }

std::size_t RegionDraws::Accepted(const Rand48& from, std::size_t wanted,
                                  std::vector<Point3DFloat>& points,
                                  std::vector<std::uint64_t>& drawsAfter) {
    points.clear();
    drawsAfter.clear();
    started_ = false;       // the stream of Next is drawn again: its room is taken here
    std::size_t drawn = 0;  // cube points so far
    long refused = 0;       // in a row
    while (points.size() < wanted) {
        // Enough cube points for the points still wanted at the share taken
        // so far (and a little more), at least a few thousand.
        const double share =
            (static_cast<double>(points.size()) + 1) / (static_cast<double>(drawn) + 1);
        const double more = static_cast<double>(wanted - points.size()) / share * 1.05 + 64;
        const std::size_t round =
            static_cast<std::size_t>(std::clamp(more, 2048.0, static_cast<double>(kLargestBatch)));
        Judge(from, drawn, round);
        for (std::size_t i = 0; i < round && points.size() < wanted; ++i) {
            if (accepted_[i] == kFailed) return points.size();
            if (accepted_[i] == kRefused) {
                if (++refused >= kRejectionCap) return points.size();
                continue;
            }
            refused = 0;
            points.push_back(candidates_[i]);
            drawsAfter.push_back(kDrawsPerCubePoint * (drawn + i + 1));
        }
        drawn += round;
    }
    return points.size();
}

bool RegionDraws::Peek(const Rand48& rng, Point3DFloat& p) const {
    // A box's point is three draws, never refused and never an error.
    if (grid_ || notHole_ || !(region_.is<Cube>() || region_.is<RectPrism>())) return false;
    Rand48 copy = rng;
    p = region_.RandPtInPrimitive(copy);
    return true;
}

Point3DFloat RegionDraws::Next(Rand48& rng) {
    if (!grid_) return Plain(rng);
    if (!started_ || rng.State() != at_.State()) {
        start_ = at_ = rng;
        first_ = taken_ = 0;
        candidates_.clear();
        accepted_.clear();
        batch_ = kFirstBatch;
        started_ = true;
    }
    const Rand48 before = rng;
    const std::size_t was = taken_;
    long refused = 0, inHoles = 0;
    for (;;) {
        if (taken_ == first_ + candidates_.size()) Refill();
        const std::size_t j = taken_ - first_;
        ++taken_;
        if (accepted_[j] == kFailed) break;
        if (accepted_[j] == kRefused) {
            if (++refused < kRejectionCap) continue;
        } else {
            refused = 0;
            if (accepted_[j] == kTaken) {
                at_.Skip(kDrawsPerCubePoint * (taken_ - was));
                rng = at_;
                return candidates_[j];
            }
            if (++inHoles < kHoleRedrawCap) continue;
        }
        break;
    }
    // A run as long as the region's cap, or a point whose test fails: the
    // region's own loop, from where this call began, ends it its own way.
    started_ = false;
    rng = before;
    return Plain(rng);
}

}  // namespace korvale
