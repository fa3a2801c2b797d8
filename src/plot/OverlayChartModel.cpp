/*
 * Merges one curve from several results documents into a single chart model. Each document with
 * correlation functions is first turned into a chart by MakeCurveChart, whose observed curve and
 * band are then copied over under the document's label. Labels and documents run parallel, so an
 * index into one serves for the other.
 */
#include "plot/OverlayChartModel.h"

#include <algorithm>
#include <stdexcept>

#include "core/Format.h"

namespace korvale::plot {

namespace {

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<std::string> DatasetLabels(const std::vector<ResultsData>& documents) {
    std::vector<std::string> labels;
    for (const ResultsData& d : documents) {
        std::string label = d.dataset.empty() ? FileName(d.path) : d.dataset;
        if (d.shaveStep >= 0) label += ", shave step " + std::to_string(d.shaveStep);
        labels.push_back(label);
    }
    std::vector<std::string> unique = labels;
    // Counted in labels, not in unique, so that each of the equal labels gets its path; counting
    // in the list being changed would leave the last one bare.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (std::count(labels.begin(), labels.end(), labels[i]) > 1)
            unique[i] += " (" + documents[i].path + ")";
    return unique;
}

OverlayChart MakeOverlayChart(const std::vector<ResultsData>& documents, std::size_t curve) {
    if (curve >= kResultsCurveCount)
        throw std::invalid_argument("no curve number " + std::to_string(curve));
    const std::vector<std::string> labels = DatasetLabels(documents);
    OverlayChart out;
    CurveChart& c = out.chart;
    c.curve = curve;
    c.name = kResultsCurveNames[curve];
    c.xTitle = "h (cm)";
    c.yTitle = c.name + "(h)" + (CurveIsLength(curve) ? " (cm)" : "");
    c.reference = PoissonValue(curve);
    c.referenceLabel = "Poisson (" + FormatC("%g", c.reference) + ")";
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (!documents[i].hasCorrelation) {
            out.leftOut.push_back(labels[i] + ": no correlation functions");
            continue;
        }
        const CurveChart one = MakeCurveChart(documents[i], curve);
        const std::string bandLabel = one.bandLabel.empty() ? "" : labels[i] + " " + one.bandLabel;
        // The first document that can be drawn becomes the main curve, even when earlier ones were
        // left out. Envelope means are not carried over, hence the empty last field of the extras.
        if (drawn++ == 0) {
            c.observedLabel = labels[i];
            c.observed = one.observed;
            c.envelope = one.envelope;
            c.bandLabel = bandLabel;
            c.band = one.band;
        } else {
            c.extras.push_back({labels[i], one.observed, bandLabel, one.band, {}});
        }
    }
    c.title = c.name + " of " + std::to_string(drawn) + (drawn == 1 ? " dataset" : " datasets");
    SetRanges(c);
    return out;
}

}  // namespace korvale::plot
