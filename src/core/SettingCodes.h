#pragma once
#include <cstdint>

namespace korvale {

// The values of the coded settings (PrefStruct keeps them as the numbers the
// settings store and the settings file hold).

// sampleShape: the primitive fitted as the sample region.
enum SampleShape : std::int16_t {
    kShapeSidesBox = 0,  // the sides' box (convex hull)
    kShapePrism = 1,
    kShapeCylinder = 2,
};

// direction: the side from which a shave trims.
enum ShaveDirection : std::int16_t {
    kShaveFromHigh = 0,  // the large coordinate values
    kShaveBothSides = 1,
    kShaveFromLow = 2,  // the small coordinate values
};

// shaveXYZ: the axis shaved when the aspect ratios are not kept.
enum ShaveAxis : std::int16_t { kShaveX = 0, kShaveY = 1, kShaveZ = 2 };

// observabilityMethod: whether the criteria come from observabilityPercent.
enum ObservabilityMethod : std::int16_t {
    kCriteriaFromFactors = 0,  // crit1Factor and crit2Factor (any value but 1)
    kCriteriaFromPercent = 1,
};

}  // namespace korvale
