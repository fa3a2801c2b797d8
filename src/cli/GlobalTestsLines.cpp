/*
 * Handles the text around a run's global tests: it parses the requested distance range beforehand
 * and sums up the written test files afterwards. A bad range stops with UsageError, whereas a test
 * file that cannot be read only yields a line saying so, and the remaining files are still
 * summarised.
 */
#include "cli/GlobalTestsLines.h"

#include <cmath>

#include "cli/ExitStatus.h"
#include "core/Format.h"
#include "io/GlobalTestsReader.h"

namespace korvale {

std::optional<DistanceRange> ParseTestRange(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const std::string problem =
        "--test-range " + text + ": expected RMIN:RMAX, two distances in cm with RMIN <= RMAX";
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError(problem);
    const std::string low = text.substr(0, colon), high = text.substr(colon + 1);
    std::size_t usedLow = 0, usedHigh = 0;
    const auto a = ParseDoubleC(low, &usedLow);
    const auto b = ParseDoubleC(high, &usedHigh);
    // Both sides must be consumed whole, so trailing characters after a number are refused. NaN
    // has to be caught by isfinite, since its comparisons are false and would let it through.
    // 0.2:0.2 passes, 0.5:0.1 fails because the low end is larger, and a negative low end fails
    // too.
    if (!a || !b || low.empty() || high.empty() || usedLow != low.size() ||
        usedHigh != high.size() || !std::isfinite(*a) || !std::isfinite(*b) || *a < 0 || *a > *b)
        throw UsageError(problem);
    return DistanceRange{*a, *b};
}

std::vector<std::string> GlobalTestsClosingLines(const std::vector<std::string>& written) {
    static const std::string kExtension = ".GlobalTests";
    std::vector<std::string> lines;
    for (const std::string& path : written) {
        // The length test comes first because the subtraction is unsigned and would wrap round for
        // a path shorter than the extension.
        if (path.size() < kExtension.size() ||
            path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
            continue;
        GlobalTestsReport report;
        try {
            report = ReadGlobalTests(path);
        } catch (const std::exception& e) {
            lines.push_back(std::string("Global tests: ") + e.what());
            continue;
        }
        const std::string head = "Global tests of " + report.dataset() + ": ";
        if (!report.noTests().empty()) {
            lines.push_back(head + "none, " + report.noTests());
            continue;
        }
        // Curves in file order, each with the tests that reject.
        std::vector<std::pair<std::string, std::string>> departing;
        // Only neighbouring rows of a curve are joined, which relies on the file keeping a curve's
        // rows together. Rejecting rows MAD with 0.01234 and DCLF with 0.02 for curve A end up as
        // "A (MAD p = 0.0123, DCLF p = 0.02)".
        for (const GlobalTestRow& row : report.rows) {
            if (!row.Departs()) continue;
            const std::string test = row.test + FormatC(" p = %.3g", row.pValue);
            if (!departing.empty() && departing.back().first == row.curve)
                departing.back().second += ", " + test;
            else
                departing.emplace_back(row.curve, test);
        }
        if (departing.empty()) {
            lines.push_back(head + "no curve departs from randomness at the 5 % level");
            continue;
        }
        std::string list;
        for (const auto& [curve, tests] : departing)
            list += (list.empty() ? "" : "; ") + curve + " (" + tests + ")";
        lines.push_back(head + "departing from randomness at the 5 % level (p <= 0.05): " + list);
    }
    return lines;
}

}  // namespace korvale
