#pragma once
#include "geometry/BoundingBox.h"

namespace korvale {

struct RunContext;

// Whether a dataset's stated bounds stay its region: true when every crystal
// lies inside them, else the user's answer to "Bounds Error" (discard the
// crystals outside, or fit a new bounding box). The region takes the stated
// shape either way.
bool StatedBoundsKept(RunContext& ctx, BoundingBox& region);

// The region of a dataset before a primitive is fitted: its stated bounds
// without the crystals outside them when they are kept, else the convex
// hull of its crystals (exportHull and exportFound as for
// BoundingBox::FindConvexHull).
void FindSampleRegion(RunContext& ctx, BoundingBox& region,
                      const BoundingBox::HullExporter& exportHull, bool exportFound);

}  // namespace korvale
