#pragma once
// What one correlation-curve chart shows, taken from a results file and kept
// apart from drawing: the observed curve, the envelope band, the reference
// line of a pattern without interaction, titles and ranges. Missing values
// split the lines and the band into segments, so gaps stay gaps. The same
// record serves the distance-function charts (plot/DistanceChartModel.h).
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

// A further estimate drawn in the same chart, in a colour of its own, with
// its own band (G and F each have two estimators).
struct ExtraEstimate {
    std::string label;  // legend text: "G_han"
    std::vector<Polyline> observed;
    std::string bandLabel;  // empty without a band
    std::vector<BandSegment> band;
    std::vector<Polyline> envelopeMean;  // only with mean and SD
};

struct CurveChart {
    std::size_t curve = 0;      // index into kResultsCurveNames (0 for G, F and J)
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
    // A reference that varies with the distance (G and F of a Poisson
    // pattern), drawn instead of the constant `reference`, which is then NaN.
    std::vector<Polyline> referenceCurve;
    std::vector<ExtraEstimate> extras;  // drawn after the observed curve
    // The 95 % global envelope of the first estimate (plot/GlobalTestsOverlay.h),
    // drawn as its two bounding lines; empty without global tests.
    std::string globalBandLabel;
    std::vector<BandSegment> globalBand;
    // Ranges covering every finite value drawn, with a little margin.
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};

// Building blocks of the chart models.
// The finite (x, y) pairs, split into runs at missing values.
std::vector<Polyline> SplitIntoRuns(const std::vector<double>& x, const std::vector<double>& y);
// The band between lower and upper, split where any of the three is missing.
std::vector<BandSegment> SplitBand(const std::vector<double>& x, const std::vector<double>& lower,
                                   const std::vector<double>& upper);
// Sets the chart's ranges to cover every finite value it draws.
void SetRanges(CurveChart& c);
// A dataset name as a title or a list shows it: names longer than
// kShownNameBytes keep their beginning and their end around "…" (a name of
// tens of kilobytes would cost the text layout gigabytes, and nobody reads
// it in a title anyway).
inline constexpr std::size_t kShownNameBytes = 120;
std::string ShownDatasetName(const std::string& dataset);
// "run7.Int, shave step 2: PCF (100 simulations)"; no step below 0, no count
// below 0; the dataset's name as ShownDatasetName shows it.
std::string ChartTitle(const std::string& dataset, int shaveStep, const std::string& name,
                       int simulations);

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
