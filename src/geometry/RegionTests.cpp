#include "geometry/RegionTests.h"

#include <algorithm>
#include <cmath>

#include "engine/Calculator.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/HullGrid.h"

namespace korvale {

namespace {

// The rejection caps of the region's own loops (SideSet::RandPtInPrimitive
// and BoundingBox::RandPtInPrimitiveNotHole). Should a loop here run out,
// the generator is set back and the region's loop is run instead, which
// ends the same way with its own error.
constexpr long kRejectionCap = 2000000;
constexpr long kHoleRedrawCap = 2000000;

}  // namespace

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

Point3DFloat RegionTests::RandPtInPrimitive(Rand48& rng, const nuclProbType* model) const {
    if (!grid_ || model) return region_.RandPtInPrimitive(rng, model);
    // A point of the quick-reject cube, drawn again until the facets take it.
    const Rand48 before = rng;
    const SideSet& cube = *region_.exscribedBox;
    for (long n = 0; n < kRejectionCap; ++n) {
        const Point3DFloat p = cube.RandPtInPrimitive(rng);
        if (grid_->RawInside(p + region_.offset, region_.offset)) return p;
    }
    rng = before;
    return region_.RandPtInPrimitive(rng, model);
}

void RegionTests::RandPtInPrimitiveNotHole(Point3DFloat& p, const HoleSet* holes) const {
    if (!grid_) {
        region_.RandPtInPrimitiveNotHole(p, holes);
        return;
    }
    Rand48& rng = region_.calc->rng;
    const Rand48 before = rng;
    for (long n = 0; n < kHoleRedrawCap; ++n) {
        p = RandPtInPrimitive(rng);
        if (!holes || !holes->PointInHole(p)) return;
    }
    rng = before;
    region_.RandPtInPrimitiveNotHole(p, holes);
}

}  // namespace korvale
