/*
 * Finds the crystals that pin a region drawn around the data, and tests whether a centre lies in a
 * region while allowing for rounding at a hull's facets. CrystalsFixingRegion matches hull
 * vertices by exact coordinates, or scans the centres for their extremes when a prism or cylinder
 * was fitted around them. Where stored points of the region are compared with crystal centres, the
 * region's offset is added first, because crystal centres are used as they stand.
 */
#include "geometry/RegionBoundary.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/SettingCodes.h"
#include "geometry/BoundingBox.h"

namespace korvale {

namespace {

double Dot(const Point3DFloat& a, const Point3DFloat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool Before(const Point3DFloat& a, const Point3DFloat& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

double Extent(const BoundingBox& region) {
    const Point3DFloat d(region.xMax.point.x - region.xMin.point.x,
                         region.yMax.point.y - region.yMin.point.y,
                         region.zMax.point.z - region.zMin.point.z);
    return std::sqrt(Dot(d, d));
}

// The match has no tolerance: a centre counts only if all three coordinates equal those of a
// vertex after the offset is added. A vertex shared by several facets is listed several times,
// which the binary search allows, and two crystals at the same vertex position are both returned.
std::vector<std::size_t> HullVertexCrystals(const BoundingBox& region) {
    std::vector<Point3DFloat> vertices;
    for (const Side& s : region.sides())
        for (const NumberedPt* v : {&s.pt1, &s.pt2, &s.pt3})
            vertices.push_back(v->point + region.offset);
    std::sort(vertices.begin(), vertices.end(), Before);
    std::vector<std::size_t> out;
    const std::vector<Crystal>& xls = region.crystals->xls;
    for (std::size_t i = 0; i < xls.size(); ++i)
        if (std::binary_search(vertices.begin(), vertices.end(), xls[i].center, Before))
            out.push_back(i);
    return out;
}

// The first crystal of least and of greatest value of `key`.
template <class Key>
void AddExtremes(const std::vector<Crystal>& xls, Key key, std::vector<std::size_t>& out) {
    // Index 0 is pushed whatever the list holds, so the list must not be empty; the strict
    // comparisons keep the first of equal values.
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 1; i < xls.size(); ++i) {
        if (key(xls[i]) < key(xls[lo])) lo = i;
        if (key(xls[i]) > key(xls[hi])) hi = i;
    }
    out.push_back(lo);
    out.push_back(hi);
}

}  // namespace

bool CentreInRegion(const BoundingBox& region, const Point3DFloat& p) {
    if (region.PointInBox(p, 0)) return true;
    if (!region.is<FacetSet>()) return false;
    // inVect is a unit vector pointing inward, so the dot product below is the signed distance
    // from the facet's plane, negative outside. Extents of 1, 2 and 2 have a diagonal of 3 and
    // allow a centre 3e-9 outside.
    const double tolerance = kBoundaryRelativeTolerance * Extent(region);
    for (const Side& s : region.sides())
        if (Dot(s.inVect, p - (s.pt1.point + region.offset)) < -tolerance) return false;
    return true;
}

std::vector<std::size_t> CrystalsFixingRegion(const BoundingBox& region,
                                              const PrimitiveOptions& options) {
    if (!region.crystals || region.crystals->xls.empty()) return {};
    const std::vector<Crystal>& xls = region.crystals->xls;
    std::vector<std::size_t> out;
    if (region.is<FacetSet>()) return HullVertexCrystals(region);
    const bool fitted = options.exscribed && options.shrink == 0;
    if (fitted && options.sampleShape == kShapePrism && region.is<RectPrism>()) {
        AddExtremes(
            xls, [](const Crystal& c) { return c.center.x; }, out);
        AddExtremes(
            xls, [](const Crystal& c) { return c.center.y; }, out);
        AddExtremes(
            xls, [](const Crystal& c) { return c.center.z; }, out);
    } else if (fitted && options.sampleShape == kShapeCylinder && region.is<Cylinder>()) {
        AddExtremes(
            xls, [](const Crystal& c) { return c.center.z; }, out);
        const Point3DFloat axis = region.center.point + region.offset;
        AddExtremes(
            xls,
            [&](const Crystal& c) {
                const double dx = c.center.x - axis.x, dy = c.center.y - axis.y;
                return dx * dx + dy * dy;
            },
            out);
        // AddExtremes pushes the least before the greatest, so the nearest crystal is the last but
        // one; this must run before the sort loses that order.
        out.erase(out.end() - 2);  // the axis's nearest crystal is free
    }
    // One crystal can be extreme along several axes: 4, 9, 4, 2, 9, 7 becomes 2, 4, 7, 9.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace korvale
