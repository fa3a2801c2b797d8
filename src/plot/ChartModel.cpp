/*
 * Turns the columns of a results file into chart records that can be drawn without further
 * calculation. MakeCurveChart picks one curve's columns, cuts them into unbroken runs, builds the
 * envelope band according to its kind, and finally has SetRanges fit the axes to what was
 * collected. ParseCurveList supplies the curve indices from text, and MakeCurveCharts applies the
 * same steps to a list of them. Missing values travel as non-finite numbers and become gaps in
 * lines and bands, and the range code passes over them.
 */
#include "plot/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Format.h"

namespace korvale::plot {

std::vector<Polyline> SplitIntoRuns(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<Polyline> runs;
    Polyline current;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        // For y = 1, 2, NaN, 3 the result is a run of two points and a run of one. Several missing
        // values in a row make a single gap, because an empty run is not stored.
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            current.push_back({x[i], y[i]});
        } else if (!current.empty()) {
            runs.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) runs.push_back(std::move(current));
    return runs;
}

std::vector<BandSegment> SplitBand(const std::vector<double>& x, const std::vector<double>& lower,
                                   const std::vector<double>& upper) {
    std::vector<BandSegment> band;
    BandSegment current;
    const std::size_t n = std::min({x.size(), lower.size(), upper.size()});
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isfinite(x[i]) && std::isfinite(lower[i]) && std::isfinite(upper[i])) {
            current.x.push_back(x[i]);
            current.lower.push_back(lower[i]);
            current.upper.push_back(upper[i]);
        } else if (!current.x.empty()) {
            band.push_back(std::move(current));
            // The moved-from segment is reset, since its vectors have no guaranteed content after
            // the move.
            current = {};
        }
    }
    if (!current.x.empty()) band.push_back(std::move(current));
    return band;
}

namespace {

struct Range {
    // Starting with lo above hi marks the range as empty, and the first finite value replaces both
    // ends.
    double lo = INFINITY, hi = -INFINITY;
    void add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

void AddRuns(Range& x, Range& y, const std::vector<Polyline>& runs) {
    for (const auto& run : runs)
        for (const auto& p : run) x.add(p.x), y.add(p.y);
}

void AddBand(Range& x, Range& y, const std::vector<BandSegment>& band) {
    for (const auto& seg : band) {
        for (double v : seg.x) x.add(v);
        for (double v : seg.lower) y.add(v);
        for (double v : seg.upper) y.add(v);
    }
}

}  // namespace

void SetRanges(CurveChart& c) {
    Range x, y;
    // The reference line must stay in view even when the data lie far from it. When a reference
    // curve replaces it the value is NaN, which add() ignores.
    y.add(c.reference);
    AddRuns(x, y, c.observed);
    AddRuns(x, y, c.envelopeMean);
    AddBand(x, y, c.band);
    AddRuns(x, y, c.referenceCurve);
    AddBand(x, y, c.globalBand);
    for (const ExtraEstimate& e : c.extras) {
        AddRuns(x, y, e.observed);
        AddRuns(x, y, e.envelopeMean);
        AddBand(x, y, e.band);
    }
    if (x.empty()) x.lo = 0, x.hi = 1;
    // A single distance, or a flat curve lying on its reference, would give an axis of zero
    // length; it is widened by 0.5 on both sides.
    if (x.hi == x.lo) x.lo -= 0.5, x.hi += 0.5;
    if (y.hi == y.lo) y.lo -= 0.5, y.hi += 0.5;
    // Values from 1 to 3 give a margin of 0.1 and an axis from 0.9 to 3.1. The x axis gets no
    // margin but is stretched to include 0.
    const double pad = 0.05 * (y.hi - y.lo);
    c.xMin = std::min(0.0, x.lo);
    c.xMax = x.hi;
    c.yMin = y.lo - pad;
    c.yMax = y.hi + pad;
}

std::string ShownDatasetName(const std::string& dataset) {
    if (dataset.size() <= kShownNameBytes) return dataset;
    // Cuts at character boundaries: never inside a UTF-8 sequence.
    auto boundary = [&](std::size_t at) {
        // Bytes of the form 10xxxxxx continue a character, so the cut steps back to the byte that
        // starts it.
        while (at > 0 && at < dataset.size() &&
               (static_cast<unsigned char>(dataset[at]) & 0xC0) == 0x80)
            --at;
        return at;
    };
    // With the limit of 120 bytes the head takes up to 80 and the tail starts 40 before the end: a
    // 200-byte ASCII name keeps bytes 0 to 79 and 160 to 199. Both cuts can only move back, so the
    // head may shrink and the tail may grow by a few bytes. With the three-byte ellipsis the
    // result can slightly exceed the limit.
    const std::size_t head = boundary(kShownNameBytes * 2 / 3);
    const std::size_t tail = boundary(dataset.size() - kShownNameBytes / 3);
    return dataset.substr(0, head) + "\xE2\x80\xA6" + dataset.substr(tail);
}

std::string ChartTitle(const std::string& dataset, int shaveStep, const std::string& name,
                       int simulations) {
    std::string title = ShownDatasetName(dataset);
    if (shaveStep >= 0) title += ", shave step " + std::to_string(shaveStep);
    title += ": " + name;
    // Zero and negative counts differ: 0 is stated in the title, a negative count leaves the
    // remark out. Step 0 with one simulation reads "run7.Int, shave step 0: PCF (1 simulation)".
    if (simulations == 0) title += " (no simulations)";
    if (simulations > 0)
        title += " (" + std::to_string(simulations) +
                 (simulations == 1 ? " simulation)" : " simulations)");
    return title;
}

CurveChart MakeCurveChart(const ResultsData& results, std::size_t curve) {
    if (curve >= kResultsCurveCount)
        throw std::invalid_argument("no curve number " + std::to_string(curve));
    if (!results.hasCorrelation)
        throw std::runtime_error(results.path +
                                 ": has no correlation functions (the run had doLMcfPcf off)");
    const CorrelationSection& cf = results.correlation;
    CurveChart c;
    c.curve = curve;
    c.name = kResultsCurveNames[curve];
    c.title = ChartTitle(results.dataset, results.shaveStep, c.name, results.numSimulations());
    c.xTitle = "h (cm)";
    c.yTitle = c.name + "(h)" + (CurveIsLength(curve) ? " (cm)" : "");
    c.observedLabel = "observed";
    c.reference = PoissonValue(curve);
    c.referenceLabel = "Poisson (" + FormatC("%g", c.reference) + ")";

    const std::vector<double>& h = cf.distances();
    c.observed = SplitIntoRuns(h, cf.values(curve));
    c.envelope = cf.envelope;
    if (cf.envelope == EnvelopeKind::Limits) {
        // For limits the two envelope columns are already the lower and upper edges; in the other
        // case below they are the mean and the SD.
        c.band = SplitBand(h, cf.firstEnvelope(curve), cf.secondEnvelope(curve));
        const std::string* confidence = results.parameter("confidence");
        c.bandLabel = confidence ? *confidence + "% envelope" : "envelope";
    } else if (cf.envelope == EnvelopeKind::MeanSD) {
        const std::vector<double>& mean = cf.firstEnvelope(curve);
        const std::vector<double>& sd = cf.secondEnvelope(curve);
        std::vector<double> lower(h.size()), upper(h.size());
        // A mean of 1.2 with an SD of 0.3 gives a band from 0.9 to 1.5. A NaN in either column
        // carries over to both edges and so opens a gap in the band, while the mean line breaks
        // only where the mean itself is missing. The loop relies on both columns being as long as
        // the distances.
        for (std::size_t i = 0; i < h.size(); ++i) {
            lower[i] = mean[i] - sd[i];
            upper[i] = mean[i] + sd[i];
        }
        c.band = SplitBand(h, lower, upper);
        c.envelopeMean = SplitIntoRuns(h, mean);
        c.bandLabel = "envelope mean \u00b1 SD";
    }
    // Must come last, because it reads the runs, the band and the reference set above.
    SetRanges(c);
    return c;
}

std::vector<CurveChart> MakeCurveCharts(const ResultsData& results,
                                        const std::vector<std::size_t>& curves) {
    std::vector<CurveChart> charts;
    charts.reserve(curves.size());
    // An exception for one curve ends the whole call, so the caller gets either a chart for each
    // index or none.
    for (std::size_t c : curves) charts.push_back(MakeCurveChart(results, c));
    return charts;
}

std::vector<std::size_t> ParseCurveList(std::string_view list) {
    std::vector<std::size_t> curves;
    if (list.empty()) {
        for (std::size_t c = 0; c < kResultsCurveCount; ++c) curves.push_back(c);
        return curves;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        // The views point into the caller's text; trimming only moves their ends, so "L, PCF"
        // finds the same curves as "L,PCF".
        std::string_view name =
            list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        const int index = ResultsCurveIndex(name);
        if (index < 0) {
            std::string known;
            for (const char* n : kResultsCurveNames)
                known += std::string(known.empty() ? "" : ", ") + n;
            throw std::invalid_argument("unknown curve \"" + std::string(name) +
                                        "\" (the curves are " + known + ")");
        }
        // Order and repeats are kept: "PCF,L,PCF" yields three entries and therefore three charts.
        curves.push_back(static_cast<std::size_t>(index));
        if (comma == std::string_view::npos) return curves;
        start = comma + 1;
    }
}

}  // namespace korvale::plot
