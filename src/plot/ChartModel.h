#pragma once
// What one correlation-curve chart shows, taken from a results file and kept
// apart from drawing: the observed curve, the envelope band, the reference
// line of a pattern without interaction, titles and ranges. Missing values
// split the lines and the band into segments, so gaps stay gaps.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/ResultsReader.h"

namespace korvale::plot {

struct ChartPoint {
    double x = 0;
    double y = 0;
};
// One unbroken run of points.
using Polyline = std::vector<ChartPoint>;

// One unbroken run of the envelope band.
struct BandSegment {
    std::vector<double> x, lower, upper;
};

struct CurveChart {
    std::size_t curve = 0;      // index into kResultsCurveNames
    std::string name;           // "PCF"
    std::string title;          // "run7.Int: PCF (100 simulations)"
    std::string xTitle;         // "h (cm)"
    std::string yTitle;         // "PCF(h)", "L(h) (cm)"
    std::string observedLabel;  // legend text of the observed curve
    std::vector<Polyline> observed;
    EnvelopeKind envelope = EnvelopeKind::None;
    std::string bandLabel;          // "96% envelope", "envelope mean ± SD"; empty without a band
    std::vector<BandSegment> band;  // limits, or mean ± SD
    std::vector<Polyline> envelopeMean;  // only with mean and SD
    double reference = 0;                // the curve's value for a Poisson pattern
    std::string referenceLabel;          // "Poisson (1)"
    // Ranges covering every finite value drawn, with a little margin.
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};

// The chart of one curve (index into kResultsCurveNames). Throws
// std::runtime_error naming the file when it has no correlation functions.
CurveChart MakeCurveChart(const ResultsData& results, std::size_t curve);
// One chart per curve, in the order given.
std::vector<CurveChart> MakeCurveCharts(const ResultsData& results,
                                        const std::vector<std::size_t>& curves);
// "L,PCF,MCF" -> their indices; empty text -> all eight. Throws
// std::invalid_argument naming an unknown curve.
std::vector<std::size_t> ParseCurveList(std::string_view list);

}  // namespace korvale::plot
