#pragma once
// The estimates of the distance functions G, F and J of one pattern
// (stats/DistanceFunctions.h), as a record carries them.
#include <array>
#include <vector>

namespace korvale {

// The five estimates, in the order of the file's columns.
enum DistanceEstimate : int { kGrs, kGhan, kFrs, kFcs, kJrs };
inline constexpr int kNumDistanceEstimates = 5;
inline constexpr const char* kDistanceEstimateNames[kNumDistanceEstimates] = {
    "G_rs", "G_han", "F_rs", "F_cs", "J_rs"};

// The five estimates at each distance; not-a-number where an estimator has
// nothing to divide by.
using DistanceCurves = std::array<std::vector<double>, kNumDistanceEstimates>;

}  // namespace korvale
