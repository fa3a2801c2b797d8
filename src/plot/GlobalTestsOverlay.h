#pragma once
// The global tests on the curve charts: each chart's 95 % global (ERL)
// envelope drawn beside its pointwise band, and the tests' p-values in its
// title.
#include <optional>
#include <string>
#include <vector>

#include "io/GlobalTestsReader.h"
#include "plot/ChartModel.h"

namespace korvale::plot {

// The curve of the global tests that a chart shows first: the chart's
// observed estimate (G_rs, F_rs, J_rs) for G, F and J, else its name.
std::string TestedCurveOf(const CurveChart& chart);

// " - global tests: ERL p = 0.01, DCLF p = 0.02" for the chart's curve;
// empty when the report has no tested row for it.
std::string GlobalTestsTitleSuffix(const GlobalTestsReport& report, const std::string& curve);

// Adds the global envelope and the p-values to every chart whose curve the
// report tests; nothing without a report.
void AddGlobalTests(std::vector<CurveChart>& charts,
                    const std::optional<GlobalTestsReport>& report);

}  // namespace korvale::plot
