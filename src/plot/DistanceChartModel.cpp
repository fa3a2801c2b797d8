#include "plot/DistanceChartModel.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace korvale::plot {

namespace {

struct FunctionSpec {
    const char* name;
    // The estimates' columns, also their legend texts; the first is the
    // chart's observed curve. Legends stay short: a panel has little room.
    std::vector<std::string> estimates;
    const char* poissonColumn;  // nullptr: the constant reference below
    double reference;
};

const FunctionSpec& SpecOf(std::size_t function) {
    static const FunctionSpec kSpecs[kDistanceFunctionCount] = {
        {"G", {"G_rs", "G_han"}, "G_pois", NAN},
        {"F", {"F_rs", "F_cs"}, "F_pois", NAN},
        {"J", {"J_rs"}, nullptr, 1.0},
    };
    if (function >= kDistanceFunctionCount)
        throw std::invalid_argument("no distance function number " + std::to_string(function));
    return kSpecs[function];
}

// One estimate's curve and band, as the extra-estimate record holds them.
ExtraEstimate EstimateOf(const DistanceFunctions& file, const std::string& name) {
    const std::vector<double>& r = file.require("r");
    ExtraEstimate out;
    out.label = name;
    out.observed = SplitIntoRuns(r, file.require(name));
    switch (file.envelopeOf(name)) {
        case EnvelopeKind::Limits: {
            out.band = SplitBand(r, file.require(name + "_lo"), file.require(name + "_hi"));
            const int confidence = file.confidence();
            out.bandLabel =
                name + (confidence >= 0 ? " " + std::to_string(confidence) + "%" : " envelope");
            break;
        }
        case EnvelopeKind::MeanSD: {
            const std::vector<double>& mean = file.require(name + "_mean");
            const std::vector<double>& sd = file.require(name + "_sd");
            std::vector<double> lower(r.size()), upper(r.size());
            for (std::size_t i = 0; i < r.size(); ++i) {
                lower[i] = mean[i] - sd[i];
                upper[i] = mean[i] + sd[i];
            }
            out.band = SplitBand(r, lower, upper);
            out.envelopeMean = SplitIntoRuns(r, mean);
            out.bandLabel = name + " mean \u00b1 SD";
            break;
        }
        case EnvelopeKind::None:
            throw ResultsReadError(file.path, file.headingLine,
                                   "the heading row has no envelope columns for " + name + " (" +
                                       name + "_lo and " + name + "_hi, or " + name + "_mean and " +
                                       name + "_sd)");
    }
    // Without simulations the envelope columns are all missing: no band.
    if (out.band.empty()) {
        out.bandLabel.clear();
        out.envelopeMean.clear();
    }
    return out;
}

// J = (1 - G) / (1 - F) means little where F nears 1: the simulations'
// envelopes spike there and flatten the chart. J is drawn only up to the
// first distance where the measured F_rs or the Poisson F leaves less than
// this share of the region farther than r from every crystal.
constexpr double kLeastEmptySpace = 0.1;

// The file's rows before the first distance where 1 - F is too small (all of
// them when the F columns are absent).
DistanceFunctions WhereJMeansSomething(const DistanceFunctions& file) {
    const int rs = file.table.find("F_rs"), pois = file.table.find("F_pois");
    if (rs < 0 && pois < 0) return file;
    std::size_t rows = file.table.rowCount();
    for (std::size_t i = 0; i < rows; ++i) {
        const double a = rs >= 0 ? file.table.columns[static_cast<std::size_t>(rs)][i] : 0;
        const double b = pois >= 0 ? file.table.columns[static_cast<std::size_t>(pois)][i] : 0;
        if (1 - a < kLeastEmptySpace || 1 - b < kLeastEmptySpace) {
            rows = i;
            break;
        }
    }
    DistanceFunctions cut = file;
    for (std::vector<double>& column : cut.table.columns) column.resize(rows);
    return cut;
}

}  // namespace

CurveChart MakeDistanceChart(const DistanceFunctions& whole, std::size_t function) {
    const FunctionSpec& spec = SpecOf(function);
    const DistanceFunctions file = spec.poissonColumn ? whole : WhereJMeansSomething(whole);
    CurveChart c;
    c.name = spec.name;
    std::string dataset = file.dataset();
    if (dataset.empty()) dataset = std::filesystem::path(file.path).filename().string();
    c.title = ChartTitle(dataset, file.shaveStep(), c.name, file.simulations());
    c.xTitle = "r (cm)";
    c.yTitle = c.name + "(r)";

    ExtraEstimate first = EstimateOf(file, spec.estimates[0]);
    c.observedLabel = first.label;
    c.observed = std::move(first.observed);
    c.band = std::move(first.band);
    c.bandLabel = std::move(first.bandLabel);
    c.envelopeMean = std::move(first.envelopeMean);
    c.envelope = c.band.empty() ? EnvelopeKind::None : file.envelopeOf(spec.estimates[0]);
    for (std::size_t k = 1; k < spec.estimates.size(); ++k)
        c.extras.push_back(EstimateOf(file, spec.estimates[k]));

    c.reference = spec.reference;
    if (spec.poissonColumn) {
        c.referenceCurve = SplitIntoRuns(file.require("r"), file.require(spec.poissonColumn));
        c.referenceLabel = "Poisson";
    } else {
        c.referenceLabel = "Poisson (1)";
    }
    SetRanges(c);
    return c;
}

}  // namespace korvale::plot
