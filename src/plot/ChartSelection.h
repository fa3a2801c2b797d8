#pragma once
// Which charts to draw: correlation curves of the results file and the
// distance functions of the .GFJ file beside it, in the order asked for.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "io/DistanceFunctionsReader.h"
#include "io/ResultsReader.h"
#include "plot/ChartModel.h"

namespace korvale::plot {

struct ChartChoice {
    bool distance = false;  // a distance function (G, F, J), else a correlation curve
    std::size_t index = 0;  // into kDistanceFunctionNames or kResultsCurveNames
    bool operator==(const ChartChoice&) const = default;
};

// "L,G,PCF" -> those charts in that order; empty text -> no choice (take
// DefaultCharts). Throws std::invalid_argument naming an unknown name.
std::vector<ChartChoice> ParseChartList(std::string_view list);
// The eight curves when the results have them, then G, F and J when the
// distance functions are there. The eight curves also when there is neither,
// so that drawing them says what is missing.
std::vector<ChartChoice> DefaultCharts(const ResultsData& results, bool withDistanceFunctions);
// Whether any choice is a distance function.
bool WantsDistanceFunctions(const std::vector<ChartChoice>& choices);
// The charts of the choices. Throws std::runtime_error naming the file when
// the results have no correlation functions or, for G, F or J, when there is
// no .GFJ file beside them; ResultsReadError for a .GFJ that lacks a column.
std::vector<CurveChart> MakeCharts(const ResultsData& results,
                                   const std::optional<DistanceFunctions>& distance,
                                   const std::vector<ChartChoice>& choices);

}  // namespace korvale::plot
