/*
 * Turns crystal radii and the distribution files beside a dataset into plain numbers ready to
 * plot. ReadSizeFiles gathers the radii and then has CurvesBesideDataset look for each kind of
 * file, read it and pass its contents to CurveOf, which picks titles and columns by kind. Both add
 * their messages to one problems list, so a file that fails to read does not cost the others.
 * HistogramOfRadii stands apart and works on radii alone.
 */
#include "shell/results/SizeDistributionData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "io/SizeDistributionFiles.h"
#include "shell/results/DatasetGeometry.h"

namespace korvale {

// Two passes: the bin width depends on the largest radius, so that is found before any radius is
// placed. Without a usable radius the result has no bins and width 0, and callers can test
// counts.empty().
RadiusHistogram HistogramOfRadii(const std::vector<double>& radii) {
    RadiusHistogram h;
    double largest = 0;
    std::size_t good = 0;
    for (double r : radii) {
        if (std::isfinite(r) && r > 0) {
            largest = std::max(largest, r);
            ++good;
        } else {
            ++h.ignored;
        }
    }
    if (good == 0) return h;
    // 400 usable radii give 20 bins; 50 give 8, raised to 10; 10000 give 100, cut to 60.
    const int bins = std::clamp(static_cast<int>(std::ceil(std::sqrt(double(good)))), 10, 60);
    h.binWidth = largest / bins;
    h.counts.assign(bins, 0);
    for (double r : radii) {
        if (!(std::isfinite(r) && r > 0)) continue;
        // The largest radius divides to the number of bins, one past the end, so it is pulled
        // back: with largest 2 and 10 bins of 0.2, 2 / 0.2 is 10 and goes to bin 9.
        const int k = std::min(bins - 1, static_cast<int>(r / h.binWidth));
        ++h.counts[k];
    }
    return h;
}

namespace {

// A point is dropped whole, so x and y keep the same length and can be walked with one index.
void Add(SizeDistributionCurve::Series& s, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    s.x.push_back(x);
    s.y.push_back(y);
}

}  // namespace

SizeDistributionCurve CurveOf(const SizeDistributionContents& file, double maxRadius) {
    SizeDistributionCurve c;
    c.kind = file.kind;
    // The bin positions set the length of every loop below, so the other columns used must be at
    // least as long.
    const auto& bin = file.columns.at(0);
    switch (file.kind) {
        case kMeanCSDKind:
        case kMaxCSDKind: {
            c.title = file.kind == kMeanCSDKind ? "Mean-normalised cumulative CSD"
                                                : "Max-normalised cumulative CSD";
            // Bin 0 holds the largest crystals; the position is the bin's, not a size.
            c.xTitle = "bin position i/n (largest sizes first)";
            c.yTitle = "crystals (%)";
            SizeDistributionCurve::Series cum{"cumulative", {}, {}}, non{"per bin", {}, {}};
            for (std::size_t i = 0; i < bin.size(); ++i) {
                Add(cum, bin[i], file.columns[1][i]);
                Add(non, bin[i], file.columns[2][i]);
            }
            c.series = {cum, non};
            break;
        }
        case kLogCSDKind: {
            c.title = "Log-density CSD (n: crystals per cm³ per cm of size)";
            // Zero, negative, NaN and infinite radii all leave the axis as a fraction. With a
            // radius of 0.04 cm, position 0.25 is plotted at 0.01 cm.
            const bool cm = maxRadius > 0 && std::isfinite(maxRadius);
            c.xTitle = cm ? "size L: radius (cm)" : "size L (fraction of the largest radius)";
            c.yTitle = "ln(n)";
            // An empty bin ends a run of points: the line never bridges a gap.
            SizeDistributionCurve::Series run{"ln(n)", {}, {}};
            // Values 2, 0, 0, 3, 4 give two series, of one and two points; the second 0 finds the
            // run empty and adds nothing.
            for (std::size_t i = 0; i < bin.size(); ++i) {
                const double v = file.columns[1][i];
                if (v == 0 || !std::isfinite(v)) {  // no crystals in that size range
                    if (!run.x.empty()) c.series.push_back(run);
                    run.x.clear();
                    run.y.clear();
                    continue;
                }
                Add(run, cm ? bin[i] * maxRadius : bin[i], v);
            }
            // The last run has no empty bin after it to close it.
            if (!run.x.empty()) c.series.push_back(run);
            break;
        }
        default: {
            c.title = file.kind == kNNCSDKind ? "Nearest-neighbour size distribution"
                                              : "Regular size distribution";
            c.xTitle =
                file.kind == kNNCSDKind ? "radius of the nearest neighbour (cm)" : "radius (cm)";
            c.yTitle = "crystals (%)";
            SizeDistributionCurve::Series s{"per bin", {}, {}};
            for (std::size_t i = 0; i < bin.size(); ++i) Add(s, bin[i], file.columns[1][i]);
            c.series = {s};
            break;
        }
    }
    return c;
}

std::vector<SizeDistributionCurve> CurvesBesideDataset(const std::string& datasetPath,
                                                       double maxRadius,
                                                       std::vector<std::string>& problems) {
    std::vector<SizeDistributionCurve> out;
    for (short kind : {kMeanCSDKind, kMaxCSDKind, kLogCSDKind, kNNCSDKind, kRegCSDKind}) {
        const std::string path = CSDPathFor(datasetPath, kind, -1);
        std::error_code ec;
        // With the error code, a path that cannot be examined is skipped like an absent file
        // instead of throwing.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        try {
            out.push_back(CurveOf(ReadSizeDistribution(path, kind), maxRadius));
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    return out;
}

// The curves are read whether or not the radii were wanted or could be read.
SizeFilesContents ReadSizeFiles(const std::string& datasetPath, bool readRadii, double maxRadius) {
    SizeFilesContents out;
    if (readRadii && std::filesystem::exists(datasetPath)) {
        try {
            for (const auto& c : ReadDatasetSpheres(datasetPath).spheres) out.radii.push_back(c.r);
        } catch (const std::exception& e) {
            out.problems.push_back(e.what());
        }
    }
    out.curves = CurvesBesideDataset(datasetPath, maxRadius, out.problems);
    return out;
}

}  // namespace korvale
