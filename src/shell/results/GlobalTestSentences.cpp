/*
 * Turns the ERL rows of a global tests report into sentences by walking a fixed table of curve
 * families, which sets both their order and the wording for each direction. A second function
 * gives the reason when there are no tests to describe.
 */
#include "shell/results/GlobalTestSentences.h"

#include "core/Format.h"
#include "stats/GlobalTests.h"

namespace korvale {

namespace {

struct Family {
    const char* name;
    const char* curve;  // the curve whose test speaks for the family
    // What lying above and below the envelope means for a pattern.
    const char* above;
    const char* below;
};

// Above the envelope reads the opposite way for F and J than for L, PCF and G, so the wording is
// stored per row.
constexpr Family kFamilies[] = {
    {"L", "L", "clustered", "regular"},
    {"PCF", "PCF", "clustered", "regular"},
    {"MCF", "MCF", "larger marks paired", "smaller marks paired"},
    {"MCF3", "MCF3", "larger marks paired", "smaller marks paired"},
    {"G", "G_rs", "clustered", "regular"},
    {"F", "F_rs", "regular", "clustered"},
    {"J", "J_rs", "regular", "clustered"},
};

std::string Distances(const BandExit& exit) {
    // An exit at a single distance prints one number: 0.25 to 0.25 becomes "0.25 cm".
    if (exit.from == exit.to) return FormatC("%.3g cm", exit.from);
    return FormatC("%.3g\u2013%.3g cm", exit.from, exit.to);
}

}  // namespace

std::vector<std::string> GlobalTestSentences(const GlobalTestsReport& report) {
    std::vector<std::string> sentences;
    for (const Family& f : kFamilies) {
        const GlobalTestRow* row = report.find(f.curve, kErlTestName);
        // A family without an ERL row gets no sentence, whereas a row that was not tested gets one
        // saying so.
        if (!row) continue;
        std::string s = std::string(f.name) + ": ";
        if (!row->Tested()) {
            sentences.push_back(s + "not tested (no distance where every curve is defined)");
            continue;
        }
        s += row->Departs() ? "departs from randomness" : "consistent with randomness";
        s += FormatC(", p = %.3g (ERL)", row->pValue);
        for (std::size_t i = 0; i < row->exits.size(); ++i)
            s += std::string(", ") + (row->exits[i].above ? f.above : f.below) + " at " +
                 Distances(row->exits[i]);
        sentences.push_back(s);
    }
    return sentences;
}

std::string NoGlobalTestsNote(const ResultsData& results, const GlobalTestsReport* report) {
    // The report's own reason wins; a null report, or one without a reason, falls through to the
    // table check.
    if (report && !report->noTests().empty()) return "No global tests: " + report->noTests() + ".";
    if (results.hasCorrelation && results.correlation.table.rowCount() == 0)
        return std::string("The correlation functions have no distances: ") +
               kTooFewCrystalsReason + ".";
    return {};
}

}  // namespace korvale
