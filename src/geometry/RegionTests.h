#pragma once
#include <cmath>
#include <memory>

#include "core/Point3DFloat.h"

namespace korvale {

class BoundingBox;
class HoleSet;
class HullGrid;

// The point tests of a region, answered through the hull's classification
// grid when the region is a facet set (and `fast` is asked for), else by
// the region itself. Every answer is the region's own: the same
// operations, just fewer facets visited.
class RegionTests {
  public:
    RegionTests(const BoundingBox& region, bool fast);
    ~RegionTests();

    // BoundingBox::PointInBox.
    bool PointInBox(const Point3DFloat& p, double margin) const {
        return box_ ? std::fabs(c_.x - p.x) <= h_.x && std::fabs(c_.y - p.y) <= h_.y &&
                          std::fabs(c_.z - p.z) <= h_.z
                    : PointInRegion(p, margin);
    }
    // BoundingBox::NearestSideDist.
    double NearestSideDist(const Point3DFloat& p) const {
        return box_ ? std::fmin(
                          h_.x - std::fabs(p.x - c_.x),
                          std::fmin(h_.y - std::fabs(p.y - c_.y), h_.z - std::fabs(p.z - c_.z)))
                    : RegionSideDist(p);
    }
    // NearestSideDist(p) >= v, mostly without computing the distance.
    bool NearestSideDistAtLeast(const Point3DFloat& p, double v) const {
        return box_ ? NearestSideDist(p) >= v : RegionSideDistAtLeast(p, v);
    }
    // The smaller of NearestSideDist and the nearest hole's distance (holes
    // may be none), as the border distance of the statistics.
    double NearestSideHoleDist(const HoleSet* holes, const Point3DFloat& p) const;
    // !(v > NearestSideHoleDist(holes, p)): v reaches no farther than the
    // border; mostly without computing the distance.
    bool WithinBorder(const HoleSet* holes, const Point3DFloat& p, double v) const {
        return box_ && !holes ? !(v > NearestSideDist(p)) : RegionWithinBorder(holes, p, v);
    }

  private:
    bool RegionWithinBorder(const HoleSet* holes, const Point3DFloat& p, double v) const;
    bool PointInRegion(const Point3DFloat& p, double margin) const;
    double RegionSideDist(const Point3DFloat& p) const;
    bool RegionSideDistAtLeast(const Point3DFloat& p, double v) const;

    const BoundingBox& region_;
    std::shared_ptr<const HullGrid> grid_;  // only for a facet set it can serve
    // A cube or a box (with `fast`): its centre (with the offset) and its
    // half edges, for the same operations as the region's own tests without
    // asking the region for its kind at every point.
    bool box_ = false;
    Point3DFloat c_, h_;
};

// NearestSideDist(p) >= v of a region or of its tests (for code written for
// either).
bool NearestSideDistAtLeast(const BoundingBox& region, const Point3DFloat& p, double v);
inline bool NearestSideDistAtLeast(const RegionTests& tests, const Point3DFloat& p, double v) {
    return tests.NearestSideDistAtLeast(p, v);
}

}  // namespace korvale
