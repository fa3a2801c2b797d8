#pragma once
// The global-test reports beside a results file:
//
// NAME.GlobalTests, tab-separated, one row per curve and test:
//   "#" lines: "# Dataset:\t", "# Korvale v...", the run's stamp ("# Run:\t",
//   "# Started:\t", "# Results:\t"; io/ReportStamp.h), "# Shave iteration:\t" (a
//   shave step only), "# Simulations:\t", "# Range:\t" (the rule that chose
//   the distances), "# Level:\t", "# Tests:\t", and "# No tests:\t" with the
//   reason when nothing could be tested (then no rows follow the heading).
//   Columns:
//     curve        L, Lgd, PCF, PCFgd, MCF, MCF3, MCFgd, MCF3gd, and with the
//                  distance functions G_rs, G_han, F_rs, F_cs, J_rs
//     test         ERL, MAD or DCLF
//     statistic    ERL: the observed curve's extreme rank length measure;
//                  MAD: its largest absolute deviation; DCLF: its integrated
//                  squared deviation (each from the mean of the simulations)
//     p_value      the Monte Carlo p-value
//     r_min, r_max the first and last distance tested (cm)
//     distances    how many distances were tested
//     simulations  how many simulated curves the test used
//     verdict      at the 5 % level: "departs" (p <= 0.05), "consistent",
//                  or "no test" (no distance defined in every curve)
//     outside      ERL: the runs of distances where the curve leaves its 95 %
//                  global envelope, "above:LO..HI" or "below:LO..HI" joined
//                  by ";", "none" when it stays inside; NA for MAD and DCLF
//   Numbers in "%.7E"; NA where there is no number.
//
// NAME.GlobalBands, tab-separated, the 95 % global (ERL) envelope of every
//   tested curve at its tested distances: the same "#" lines, then the
//   columns curve, r, lower, upper.
#include <string>
#include <vector>

#include "core/RunIdentity.h"

namespace korvale {

struct GlobalTestResults;
struct GlobalTestRow;

struct GlobalTestsFileInfo {
    std::string dataset;      // the dataset file's name
    std::string versionLine;  // "Korvale v...", as in the results file
    short shaveNumber = -1;   // the shave step, -1 for a plain reduction
    // The run's identity and the digest of the results file written with it
    // (the stamp of io/ReportStamp.h); no stamp when the run has none.
    RunIdentity run;
    std::string resultsDigest;
};

// The side files of a results file: its path with ".GlobalTests" or
// ".GlobalBands" in place of ".Korvale".
std::string GlobalTestsPathFor(const std::string& resultsPath);
std::string GlobalBandsPathFor(const std::string& resultsPath);

// The texts of the verdict column.
inline constexpr const char* kVerdictDeparts = "departs";
inline constexpr const char* kVerdictConsistent = "consistent";
inline constexpr const char* kVerdictNoTest = "no test";

// A row's verdict and "outside" texts, as the file writes them.
const char* VerdictText(const GlobalTestRow& row);
std::string OutsideText(const GlobalTestRow& row);

std::vector<std::string> GlobalTestsLines(const GlobalTestResults& results,
                                          const GlobalTestsFileInfo& info);
std::vector<std::string> GlobalBandsLines(const GlobalTestResults& results,
                                          const GlobalTestsFileInfo& info);

// Writes both files, each in one piece; throws MessageError naming the path
// when one cannot be written.
void WriteGlobalTestsFiles(const std::string& resultsPath, const GlobalTestResults& results,
                           const GlobalTestsFileInfo& info);

}  // namespace korvale
