#pragma once
#include <vector>

#include "core/Point3DFloat.h"
#include "io/HullExportReader.h"

namespace korvale {

// One straight piece of a wireframe, in dataset coordinates (cm).
struct OutlineSegment {
    Point3DFloat a, b;
};

// The twelve edges of the axis-aligned prism between two corners.
std::vector<OutlineSegment> PrismOutline(const Point3DFloat& low, const Point3DFloat& high);

// A cylinder with its axis along z, centred at `centre` (mid-height): the
// top and bottom circles, each drawn with `segments` pieces, and four lines
// along its side.
std::vector<OutlineSegment> CylinderOutline(const Point3DFloat& centre, double radius,
                                            double height, int segments = 72);

// The edges of a triangulated surface, each edge once although two facets
// share it. Edges between two facets of one plane (the diagonals that
// triangulate a flat face) are left out, so a flat face shows as its outline.
std::vector<OutlineSegment> FacetOutline(const std::vector<HullExportContents::Facet>& facets);

// A sphere drawn as its three great circles in the axis planes.
std::vector<OutlineSegment> SphereOutline(const Point3DFloat& centre, double radius,
                                          int segments = 32);

}  // namespace korvale
