#pragma once
// The crystals on a sample region's boundary when the region was drawn
// around the data (a convex hull, or a primitive fitted around the centres),
// and the point test that keeps them inside.
#include <cstddef>
#include <vector>

#include "core/Point3DFloat.h"
#include "geometry/PrimitiveFitting.h"

namespace korvale {

class BoundingBox;

// Centres this fraction of the region's extent (the diagonal of its extreme
// centres) outside a hull's facet plane still lie on the hull: the vertices
// themselves, which rounding puts on either side of a facet's plane.
inline constexpr double kBoundaryRelativeTolerance = 1e-9;

// PointInBox(p, 0), except that in a convex hull a centre on the boundary
// (within kBoundaryRelativeTolerance) is inside; other shapes answer as
// PointInBox.
bool CentreInRegion(const BoundingBox& region, const Point3DFloat& p);

// The indices of the region's crystals whose centres fix the region, so that
// given the region they are where they are and only the others are free:
//  - a convex hull (a facet set): the crystals whose centres are its vertices;
//  - a rectangular prism fitted around the centres (sampleShape 1 with
//    exscribedPrimitive and no shrinkage): the crystals of smallest and
//    largest x, y and z (the first of equal ones);
//  - a cylinder fitted so (sampleShape 2): the crystals of smallest and
//    largest z and the one farthest from the axis, which ends the radius's
//    shrink;
//  - any other region (stated bounds, a primitive fitted inside the data, a
//    shrunk one): none.
// In increasing order, each once.
std::vector<std::size_t> CrystalsFixingRegion(const BoundingBox& region,
                                              const PrimitiveOptions& options);

}  // namespace korvale
