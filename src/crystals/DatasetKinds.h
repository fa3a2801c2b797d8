#pragma once
#include <cstdint>

namespace korvale {

// How a dataset's crystals grew, read from its description line. The codes
// are the ones the Integrate files of simulated textures carry; every growth
// model's code has the 2 bit set, a measured dataset's not.
enum GrowthType : std::int32_t {
    kGrowthUnset = 0,
    kGrowthMeasured = 1,
    kGrowthDiffusion = 6,  // "Qd" or "diffusion": neighbours impinge on each other
    kGrowthInterface = 10,
    kGrowthHeatFlow = 18,
};

inline bool IsSimulatedGrowth(std::int32_t growth) { return (growth & 2) != 0; }

// The bounds a dataset states (its "Bounds:" or "Ctr/R/H:" line), if any.
enum BoundsKind : std::int32_t {
    kNoBounds = 0,
    kPrismBounds = 1,
    kCylinderBounds = 2,
};

}  // namespace korvale
