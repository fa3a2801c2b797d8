#pragma once
// One curve of several results files in one chart: each dataset's observed
// curve and its envelope band in a colour of its own, the legend naming the
// datasets. The desktop results window draws it when it holds several
// results.
#include <cstddef>
#include <string>
#include <vector>

#include "io/ResultsReader.h"
#include "plot/ChartModel.h"

namespace korvale::plot {

struct OverlayChart {
    CurveChart chart;  // the first dataset drawn as the observed curve, the others as extras
    // The datasets left out, each with the reason ("run7.Int: no correlation
    // functions").
    std::vector<std::string> leftOut;
};

// The legend names of the documents: the dataset ("run7.Int", with ",
// shave step K" for a shave step), made unique with the results file's
// name where two would read alike.
std::vector<std::string> DatasetLabels(const std::vector<ResultsData>& documents);

// Curve `curve` (index into kResultsCurveNames) of every document that has
// correlation functions, in order, each with its band (the limits, or the
// mean ± SD). Throws std::invalid_argument for an unknown curve.
OverlayChart MakeOverlayChart(const std::vector<ResultsData>& documents, std::size_t curve);

}  // namespace korvale::plot
