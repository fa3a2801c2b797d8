// The .GFJ report: G, F and J of the measured pattern beside the Poisson
// values and the envelopes of the simulations, tab-separated.
#include "io/DistanceFunctionsFile.h"

#include <cmath>

#include "core/Errors.h"
#include "core/Format.h"
#include "io/ReportStamp.h"
#include "io/stringFile.h"
#include "stats/DistanceFunctions.h"

namespace korvale {

namespace {

// Only NaN becomes "NA"; the reader turns that text back into NaN.
std::string Value(double v) { return std::isnan(v) ? std::string("NA") : FormatE7(v); }

// Entry j of a curve, missing when the curve does not reach it.
double At(const std::vector<double>& curve, std::size_t j) {
    // A short curve thus yields "NA" fields, and the row keeps its full number of columns, which
    // the reader insists on.
    return j < curve.size() ? curve[j] : std::nan("");
}

}  // namespace

std::string DistanceFunctionsPathFor(const std::string& resultsPath) {
    static const std::string kResults = ".Korvale";
    std::string base = resultsPath;
    // The size test keeps the subtraction from wrapping. "run7.Korvale" becomes "run7.GFJ", while
    // a path with another ending keeps it: "run7.txt" becomes "run7.txt.GFJ".
    if (base.size() >= kResults.size() &&
        base.compare(base.size() - kResults.size(), kResults.size(), kResults) == 0)
        base.resize(base.size() - kResults.size());
    return base + ".GFJ";
}

std::vector<std::string> DistanceFunctionsLines(const DistanceFunctionResults& results,
                                                const DistanceFunctionsFileInfo& info) {
    std::vector<std::string> lines;
    lines.push_back("# Dataset:\t" + info.dataset);
    lines.push_back("# " + info.versionLine);
    if (!info.run.empty())
        for (std::string& stamp : RunStampLines(info.run, info.resultsDigest))
            lines.push_back(std::move(stamp));
    // Step 0 is a real step and gets its line; a negative number leaves the line out, which
    // shaveStep() in the reader reports as -1.
    if (info.shaveNumber >= 0) lines.push_back(FormatC("# Shave iteration:\t%d", info.shaveNumber));
    lines.push_back("# Intensity:\t" + FormatE7(results.intensity));
    lines.push_back(FormatC("# Crystals used:\t%zu", results.crystalsUsed));
    lines.push_back(
        FormatC("# F test points:\t%zu of a %d x %d x %d grid over the region's bounding box",
                results.grid.points.size(), results.grid.cells[0], results.grid.cells[1],
                results.grid.cells[2]));
    lines.push_back(
        "# Estimators:\tG_rs, F_rs border (reduced sample); G_han Hanisch; F_cs Chiu-Stoyan; "
        "J_rs = (1 - G_rs) / (1 - F_rs); G_pois = F_pois = 1 - exp(-4/3 pi intensity r^3)");
    lines.push_back(FormatC("# Simulations:\t%zu", results.simulations.size()));
    // The reader depends on this wording: confidence() looks for the word "confidence" and takes
    // the number in front. The mean and SD text must therefore not contain that word.
    lines.push_back(
        info.useSigmas
            ? std::string("# Envelopes:\tmean and standard deviation over the simulations")
            : FormatC("# Envelopes:\t%d %% confidence limits over the simulations",
                      info.confidence));
    // The heading row still follows, so the file remains a readable table with no rows.
    if (results.r.empty())
        lines.push_back(
            "# No distances: the mean nearest-neighbour separation is not a positive number");

    // envelopeOf() in the reader recognises the kind of envelope by these suffixes, so both places
    // must change together.
    const char* const lo = info.useSigmas ? "_mean" : "_lo";
    const char* const hi = info.useSigmas ? "_sd" : "_hi";
    std::string header = "r";
    for (const char* name : kDistanceEstimateNames) header += std::string("\t") + name;
    header += "\tG_pois\tF_pois";
    // The envelope pairs come after all measured and Poisson columns. The rows below are built in
    // this same order, and nothing but the order ties a value to its heading.
    for (const char* name : kDistanceEstimateNames)
        header += std::string("\t") + name + lo + "\t" + name + hi;
    lines.push_back(header);

    // By the formula in the header, intensity 0.01 and r = 3 give 1 - exp(-1.131), about 0.677.
    const std::vector<double> poisson = PoissonDistribution(results.intensity, results.r);
    // Without simulations Envelope is not called at all; its columns stay in the table and are
    // filled with "NA".
    const bool enveloped = !results.simulations.empty();
    for (std::size_t j = 0; j < results.r.size(); ++j) {
        std::string row = Value(results.r[j]);
        // The curves carry no names here, so `measured` must be in the order of
        // kDistanceEstimateNames.
        for (const std::vector<double>& curve : results.measured) row += "\t" + Value(At(curve, j));
        // G and F have the same Poisson curve, hence one value under two headings.
        row += "\t" + Value(poisson[j]) + "\t" + Value(poisson[j]);
        for (int k = 0; k < kNumDistanceEstimates; ++k) {
            const auto [low, high] = enveloped
                                         ? results.Envelope(k, j, info.useSigmas, info.confidence)
                                         : std::pair<double, double>(std::nan(""), std::nan(""));
            row += "\t" + Value(low) + "\t" + Value(high);
        }
        lines.push_back(row);
    }
    return lines;
}

void WriteDistanceFunctionsFile(const std::string& path, const DistanceFunctionResults& results,
                                const DistanceFunctionsFileInfo& info) {
    stringFile out(true, path);
    out.lines = DistanceFunctionsLines(results, info);
    out.writeOrThrow();
}

}  // namespace korvale
