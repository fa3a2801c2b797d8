#pragma once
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
    bool PointInBox(const Point3DFloat& p, double margin) const;
    // BoundingBox::NearestSideDist.
    double NearestSideDist(const Point3DFloat& p) const;
    // NearestSideDist(p) >= v, mostly without computing the distance.
    bool NearestSideDistAtLeast(const Point3DFloat& p, double v) const;
    // The smaller of NearestSideDist and the nearest hole's distance (holes
    // may be none), as the border distance of the statistics.
    double NearestSideHoleDist(const HoleSet* holes, const Point3DFloat& p) const;
    // !(v > NearestSideHoleDist(holes, p)): v reaches no farther than the
    // border; mostly without computing the distance.
    bool WithinBorder(const HoleSet* holes, const Point3DFloat& p, double v) const;

  private:
    const BoundingBox& region_;
    std::shared_ptr<const HullGrid> grid_;  // only for a facet set it can serve
};

// NearestSideDist(p) >= v of a region or of its tests (for code written for
// either).
bool NearestSideDistAtLeast(const BoundingBox& region, const Point3DFloat& p, double v);
inline bool NearestSideDistAtLeast(const RegionTests& tests, const Point3DFloat& p, double v) {
    return tests.NearestSideDistAtLeast(p, v);
}

}  // namespace korvale
