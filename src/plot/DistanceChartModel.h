#pragma once
// The charts of the distance functions G, F and J read from a .GFJ file:
// each estimate with its envelope band (limits, or mean ± SD), and the
// values of a Poisson pattern as reference (the curve of the file's G_pois
// and F_pois columns, the line 1 for J). Missing values leave gaps.
#include <cstddef>

#include "io/DistanceFunctionsReader.h"
#include "plot/ChartModel.h"

namespace korvale::plot {

inline constexpr std::size_t kDistanceFunctionCount = 3;
inline constexpr const char* kDistanceFunctionNames[kDistanceFunctionCount] = {"G", "F", "J"};

// The chart of G (0), F (1) or J (2). Throws ResultsReadError naming the file
// and its heading row when a column the chart draws is missing.
CurveChart MakeDistanceChart(const DistanceFunctions& file, std::size_t function);

}  // namespace korvale::plot
