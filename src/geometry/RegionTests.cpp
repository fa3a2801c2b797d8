#include "geometry/RegionTests.h"

#include <algorithm>
#include <cmath>

#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/HullGrid.h"

namespace korvale {

RegionTests::RegionTests(const BoundingBox& region, bool fast) : region_(region) {
    if (fast) grid_ = HullGrid::ForRegion(region);
}

RegionTests::~RegionTests() = default;

bool RegionTests::PointInBox(const Point3DFloat& p, double margin) const {
    if (grid_ && margin == 0) return grid_->InRegion(p, region_.offset);
    return region_.PointInBox(p, margin);
}

double RegionTests::NearestSideDist(const Point3DFloat& p) const {
    return grid_ ? grid_->NearestSideDist(p) : region_.NearestSideDist(p);
}

bool RegionTests::NearestSideDistAtLeast(const Point3DFloat& p, double v) const {
    return grid_ ? grid_->NearestSideDistAtLeast(p, v) : region_.NearestSideDist(p) >= v;
}

bool RegionTests::WithinBorder(const HoleSet* holes, const Point3DFloat& p, double v) const {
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
