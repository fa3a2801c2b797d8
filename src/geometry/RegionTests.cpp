/*
 * Answers containment and border-distance tests for one region, choosing the quickest route once,
 * in the constructor. Cubes and prisms get a stored centre and half edges, a region served by a
 * grid is asked through it, and the rest goes to the region itself. The region is held by
 * reference while its centre and half edges are copies, so it must outlive this object and must
 * not be moved or resized meanwhile.
 */
#include "geometry/RegionTests.h"

#include <algorithm>
#include <cmath>

#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/HullGrid.h"

namespace korvale {

RegionTests::RegionTests(const BoundingBox& region, bool fast) : region_(region) {
    // Leaving here keeps grid_ empty and box_ false, so every test is forwarded to the region.
    if (!fast) return;
    grid_ = HullGrid::ForRegion(region);
    c_ = region.center.point + region.offset;
    if (region.is<Cube>()) {
        const double h = region.as<Cube>().sideLen / 2;
        h_ = {h, h, h};
        box_ = true;
    } else if (region.is<RectPrism>()) {
        const Point3DFloat& d = region.as<RectPrism>().dimensions;
        h_ = {d.x / 2, d.y / 2, d.z / 2};
        box_ = true;
    }
}

RegionTests::~RegionTests() = default;

bool RegionTests::PointInRegion(const Point3DFloat& p, double margin) const {
    // The grid is asked only for a margin of exactly 0; other margins need the region's own test.
    if (grid_ && margin == 0) return grid_->InRegion(p, region_.offset);
    return region_.PointInBox(p, margin);
}

double RegionTests::RegionSideDist(const Point3DFloat& p) const {
    return grid_ ? grid_->NearestSideDist(p) : region_.NearestSideDist(p);
}

bool RegionTests::RegionSideDistAtLeast(const Point3DFloat& p, double v) const {
    return grid_ ? grid_->NearestSideDistAtLeast(p, v) : region_.NearestSideDist(p) >= v;
}

bool RegionTests::RegionWithinBorder(const HoleSet* holes, const Point3DFloat& p, double v) const {
    if (!grid_ || holes) return !(v > NearestSideHoleDist(holes, p));
    // The distance is never NaN (the loop skips undefined ones), so for a
    // v that is a number this is the distance being at least v.
    if (std::isnan(v)) return true;
    return grid_->NearestSideDistAtLeast(p, v);
}

bool NearestSideDistAtLeast(const BoundingBox& region, const Point3DFloat& p, double v) {
    return region.NearestSideDist(p) >= v;
}

double RegionTests::NearestSideHoleDist(const HoleSet* holes, const Point3DFloat& p) const {
    double d = NearestSideDist(p);
    if (holes) d = std::min(d, holes->NearestHoleDist(p));
    return d;
}

}  // namespace korvale
