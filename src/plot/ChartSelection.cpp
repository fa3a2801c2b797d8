/*
 * Turns a typed list of curve names, or the defaults, into ChartChoice records and then into chart
 * models. A choice is a flag and an index into one of two name tables, so it keeps no view of the
 * parsed text. MakeCharts builds the charts in the order of the choices, whether they came from
 * ParseChartList or DefaultCharts.
 */
#include "plot/ChartSelection.h"

#include <stdexcept>
#include <string>

#include "plot/DistanceChartModel.h"

namespace korvale::plot {

namespace {

// Strips spaces only; a tab stays part of the name and so spoils the match.
std::string_view Trimmed(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

int DistanceFunctionIndex(std::string_view name) {
    for (std::size_t i = 0; i < kDistanceFunctionCount; ++i)
        if (name == kDistanceFunctionNames[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::vector<ChartChoice> ParseChartList(std::string_view list) {
    std::vector<ChartChoice> choices;
    if (list.empty()) return choices;
    std::size_t start = 0;
    for (;;) {
        // For "L, G" the first pass takes "L" and moves start to 2; the second finds no comma,
        // takes the rest and returns after adding it. An empty item, as after a trailing comma, is
        // looked up like any other name.
        const std::size_t comma = list.find(',', start);
        const std::string_view name =
            Trimmed(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
        // Correlation names are tried first, so one found in both tables would become a
        // correlation curve. Repeated names give repeated charts.
        if (const int curve = ResultsCurveIndex(name); curve >= 0) {
            choices.push_back({false, static_cast<std::size_t>(curve)});
        } else if (const int function = DistanceFunctionIndex(name); function >= 0) {
            choices.push_back({true, static_cast<std::size_t>(function)});
        } else {
            std::string known;
            for (const char* n : kResultsCurveNames)
                known += std::string(known.empty() ? "" : ", ") + n;
            for (const char* n : kDistanceFunctionNames) known += std::string(", ") + n;
            throw std::invalid_argument("unknown curve \"" + std::string(name) +
                                        "\" (the curves are " + known + ")");
        }
        if (comma == std::string_view::npos) return choices;
        start = comma + 1;
    }
}

std::vector<ChartChoice> DefaultCharts(const ResultsData& results, bool withDistanceFunctions) {
    std::vector<ChartChoice> choices;
    if (results.hasCorrelation || !withDistanceFunctions)
        for (std::size_t c = 0; c < kResultsCurveCount; ++c) choices.push_back({false, c});
    if (withDistanceFunctions)
        for (std::size_t f = 0; f < kDistanceFunctionCount; ++f) choices.push_back({true, f});
    return choices;
}

bool WantsDistanceFunctions(const std::vector<ChartChoice>& choices) {
    for (const ChartChoice& c : choices)
        if (c.distance) return true;
    return false;
}

std::vector<CurveChart> MakeCharts(const ResultsData& results,
                                   const std::optional<DistanceFunctions>& distance,
                                   const std::vector<ChartChoice>& choices) {
    // Checked before any chart is built; it is also what makes dereferencing distance below valid.
    // Without a G, F or J choice the distance functions may be absent.
    if (WantsDistanceFunctions(choices) && !distance)
        throw std::runtime_error(results.siblingPath(".GFJ") +
                                 ": no such file; G, F and J come from the distance functions "
                                 "that `korvale run --distance-functions` writes beside the "
                                 "results");
    std::vector<CurveChart> charts;
    charts.reserve(choices.size());
    for (const ChartChoice& c : choices)
        charts.push_back(c.distance ? MakeDistanceChart(*distance, c.index)
                                    : MakeCurveChart(results, c.index));
    return charts;
}

}  // namespace korvale::plot
