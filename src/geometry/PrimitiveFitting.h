#pragma once
#include <cstdint>

#include "core/Errors.h"
#include "geometry/SideSet.h"

namespace korvale {

class BoundingBox;
class Rand48;
struct PrefStruct;
struct RunContext;

// What the primitive fits read of the settings, made once from them.
struct PrimitiveOptions {
    std::int16_t sampleShape = 0;       // a SampleShape (core/SettingCodes.h)
    bool exscribed = false;             // fitted around the centres, else inside the region
    double shrink = 0;                  // taken off a fitted-around primitive's lengths
    std::int32_t monteCarloPoints = 0;  // `MCReps`: candidates of the inscribed prism search
};
PrimitiveOptions PrimitiveOptionsFrom(const PrefStruct& prefs);

// Thrown by the inscribed fits after their own "Bad Shape" alert.
struct PrimitiveFitFailed : AlreadyReported {};

// Fits the primitive that `sampleShape` and `exscribed` ask for (or keeps
// the region itself for shape 0).
void FindBestPrimitive(RunContext& ctx, const PrimitiveOptions& options, BoundingBox& region);

// The searches behind FindBestPrimitive. Each one returns the primitive it
// found (kind, centre and size), which FindBestPrimitive makes the region's
// own shape, with a copy in the region's inscribedBox. Log lines go to the
// run log.

// A rectangular prism fitted around the crystal centres, shrunk to them. The
// two fits around the centres first note the region's extreme centres and
// its centre.
SideSet FindBestExscRPPrimitive(RunContext& ctx, const PrimitiveOptions& options,
                                BoundingBox& region);
// A z-axis cylinder fitted around the crystal centres; only its radius and
// centre are adjusted.
SideSet FindBestExscCylPrimitive(RunContext& ctx, const PrimitiveOptions& options,
                                 BoundingBox& region);
// The largest rectangular prism found inside the region. Posts "Bad Shape"
// and throws PrimitiveFitFailed when none can be made.
SideSet FindBestInscRPPrimitive(RunContext& ctx, const PrimitiveOptions& options,
                                const BoundingBox& region);
// The largest z-axis cylinder found inside the region.
SideSet FindBestInscCylPrimitive(RunContext& ctx, const BoundingBox& region);

// Random search for a large prism inside the region (`monteCarloPoints`
// candidates);
// `out` becomes an RP box with the best centre and dimensions found.
void NewFindBestRPPrimitive(RunContext& ctx, const PrimitiveOptions& options, SideSet& out,
                            const BoundingBox& region);
// Centres an RP box in the room it has along each axis, moving in steps of a
// hundredth of its edge divided by `divisor` (-1 counts as 1).
void PutPrimInMiddle(SideSet& shape, const BoundingBox& region, int divisor);

}  // namespace korvale
