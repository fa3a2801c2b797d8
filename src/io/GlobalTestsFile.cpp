/*
 * Builds the lines of the two global-test reports and writes them beside the results file. Both
 * reports open with the same Header lines, followed by a heading row and tab-joined data rows. The
 * functions that build lines touch no file, so the text can be had without writing;
 * WriteGlobalTestsFiles alone derives the paths and writes. The wording and column order are a
 * contract with GlobalTestsReader.cpp, which parses them back.
 */
#include "io/GlobalTestsFile.h"

#include <cmath>

#include "core/Format.h"
#include "io/ReportStamp.h"
#include "io/stringFile.h"
#include "stats/GlobalTests.h"

namespace korvale {

namespace {

// NaN becomes NA, which the reader's Number turns back into NaN.
std::string Value(double v) { return std::isnan(v) ? std::string("NA") : FormatE7(v); }

std::string WithExtension(const std::string& resultsPath, const char* extension) {
    static const std::string kResults = ".Korvale";
    std::string base = resultsPath;
    // The suffix is cut only at the very end: "run7.Korvale" gives "run7.GlobalTests", while
    // "run7.txt" keeps its name and gives "run7.txt.GlobalTests".
    if (base.size() >= kResults.size() &&
        base.compare(base.size() - kResults.size(), kResults.size(), kResults) == 0)
        base.resize(base.size() - kResults.size());
    return base + extension;
}

std::vector<std::string> Header(const GlobalTestResults& results, const GlobalTestsFileInfo& info) {
    std::vector<std::string> lines;
    lines.push_back("# Dataset:\t" + info.dataset);
    lines.push_back("# " + info.versionLine);
    if (!info.run.empty())
        for (std::string& stamp : RunStampLines(info.run, info.resultsDigest))
            lines.push_back(std::move(stamp));
    // Step 0 is a real shave step and is written; only a negative number omits the line, which the
    // reader's shaveStep reports as -1.
    if (info.shaveNumber >= 0) lines.push_back(FormatC("# Shave iteration:\t%d", info.shaveNumber));
    lines.push_back(FormatC("# Simulations:\t%zu", results.simulations));
    lines.push_back(
        results.range
            ? "# Range:\t--test-range " + FormatE7(results.range->low) + ":" +
                  FormatE7(results.range->high) +
                  ", at the distances where the measured value and every simulated value are "
                  "defined"
            : std::string("# Range:\tevery distance where the measured value and every simulated "
                          "value are defined"));
    lines.push_back(FormatC("# Level:\t%g (verdict \"%s\" when p <= %g)", kGlobalTestLevel,
                            kVerdictDeparts, kGlobalTestLevel));
    lines.push_back(
        "# Tests:\tERL two-sided global rank envelope, extreme rank length ordering (Myllymaki "
        "et al. 2017); MAD maximum absolute deviation and DCLF integrated squared deviation "
        "from the mean of the simulations; p = (1 + #{simulated >= observed}) / (s + 1)");
    // The colon and tab after the key matter: GlobalTestsReport::note searches for exactly that
    // pattern.
    if (!results.noTests.empty()) lines.push_back("# No tests:\t" + results.noTests);
    return lines;
}

}  // namespace

const char* VerdictText(const GlobalTestRow& row) {
    // Tested is asked first, so an untested row says "no test" whatever Departs would give.
    return !row.Tested() ? kVerdictNoTest : row.Departs() ? kVerdictDeparts : kVerdictConsistent;
}

std::string OutsideText(const GlobalTestRow& row) {
    // NA means the question does not apply (another test, or nothing tested); "none" below means
    // the curve was tested and never left its band.
    if (row.test != kErlTestName || !row.Tested()) return "NA";
    if (row.exits.empty()) return "none";
    std::string text;
    for (const BandExit& exit : row.exits) {
        // The separator goes before each run but the first, so the text never ends in ";", which
        // the reader would reject as an empty run.
        if (!text.empty()) text += ";";
        text += std::string(exit.above ? "above:" : "below:") + FormatE7(exit.from) + ".." +
                FormatE7(exit.to);
    }
    return text;
}

std::string GlobalTestsPathFor(const std::string& resultsPath) {
    return WithExtension(resultsPath, ".GlobalTests");
}

std::string GlobalBandsPathFor(const std::string& resultsPath) {
    return WithExtension(resultsPath, ".GlobalBands");
}

std::vector<std::string> GlobalTestsLines(const GlobalTestResults& results,
                                          const GlobalTestsFileInfo& info) {
    std::vector<std::string> lines = Header(results, info);
    // These names and their order must equal kTestsHeadings in the reader, which refuses the file
    // otherwise.
    lines.push_back(
        "curve\ttest\tstatistic\tp_value\tr_min\tr_max\tdistances\tsimulations\tverdict\toutside");
    for (const GlobalTestRow& row : results.rows) {
        const char* verdict = VerdictText(row);
        // An untested row shows NA for its four numbers, whatever the fields hold, but still shows
        // its distance and simulation counts.
        const bool tested = row.Tested();
        lines.push_back(row.curve + "\t" + row.test + "\t" +
                        Value(tested ? row.statistic : std::nan("")) + "\t" +
                        Value(tested ? row.pValue : std::nan("")) + "\t" +
                        Value(tested ? row.rangeLow : std::nan("")) + "\t" +
                        Value(tested ? row.rangeHigh : std::nan("")) + "\t" +
                        FormatC("%zu\t%zu", row.distances, row.simulations) + "\t" + verdict +
                        "\t" + OutsideText(row));
    }
    return lines;
}

// One row is written per entry of band.r, so lower and upper must be at least as long as r. A
// curve's rows stay together, which lets the reader rebuild its band.
std::vector<std::string> GlobalBandsLines(const GlobalTestResults& results,
                                          const GlobalTestsFileInfo& info) {
    std::vector<std::string> lines = Header(results, info);
    lines.push_back("curve\tr\tlower\tupper");
    for (const GlobalBand& band : results.bands)
        for (std::size_t j = 0; j < band.r.size(); ++j)
            lines.push_back(band.curve + "\t" + Value(band.r[j]) + "\t" + Value(band.lower[j]) +
                            "\t" + Value(band.upper[j]));
    return lines;
}

void WriteGlobalTestsFiles(const std::string& resultsPath, const GlobalTestResults& results,
                           const GlobalTestsFileInfo& info) {
    stringFile tests(true, GlobalTestsPathFor(resultsPath));
    tests.lines = GlobalTestsLines(results, info);
    // The tests file is written before the bands file is started, so a failure on the second
    // leaves the first in place.
    tests.writeOrThrow();
    stringFile bands(true, GlobalBandsPathFor(resultsPath));
    bands.lines = GlobalBandsLines(results, info);
    bands.writeOrThrow();
}

}  // namespace korvale
