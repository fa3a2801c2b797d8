/*
 * Settles which region a dataset starts from: the shape stated in its input, or a convex hull
 * around its crystals. The stated shape is tried first, and the user is asked only when crystals
 * fall outside it.
 */
#include "engine/StatedBounds.h"

#include <string>

#include "core/Format.h"
#include "core/Reporter.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"

namespace korvale {

bool StatedBoundsKept(RunContext& ctx, BoundingBox& region) {
    const std::size_t outside = region.TakeStatedBounds();
    if (outside == 0) return true;

    const std::string message = FormatC(
        "There is a problem: %d crystals (out of %d) are outside the bounds stated in the input "
        "file.  Do you want to discard the offending crystals, or fit a new bounding box?",
        static_cast<int>(outside), static_cast<int>(region.crystals->size()));
    const int answer = ctx.reporter.postError(
        Alert{message, "Bounds Error", {"Discard Crystals", "New Bounding Box"}, 0, -1});
    // Only answer 0 keeps the stated bounds; any other value leads to the hull. No crystal has
    // been removed at this point: FindSampleRegion does that through KeepStatedBounds.
    if (answer == 0) {
        ctx.reporter.Log(
            "In CheckedAgainstBounds.  There were crystals outside the stated bounds, and the "
            "user chose to discard them.\n");
        return true;
    }
    ctx.reporter.Log(
        "In CheckedAgainstBounds.  There were crystals outside the stated bounds, and the user "
        "chose to make a new bounding box.\n");
    return false;
}

void FindSampleRegion(RunContext& ctx, BoundingBox& region,
                      const BoundingBox::HullExporter& exportHull, bool exportFound) {
    // The kind is tested first because TakeStatedBounds throws when no bounds are stated.
    if (region.crystals->boundsKind != kNoBounds && StatedBoundsKept(ctx, region)) {
        region.KeepStatedBounds(ctx.reporter);
        return;
    }
    region.FindConvexHull(ctx, exportHull, exportFound);
}

}  // namespace korvale
