#pragma once
// The results file's other tables as CSV or TSV (korvale export --table):
// the single-scale statistics with their envelopes and verdicts, the
// deciles of the radii, and the processing parameters. One heading row, no
// separator after the last field, NA for a missing value.
#include <string>

#include "io/ResultsReader.h"

namespace korvale {

// quantity, label, value, env_min, env_max, env_mean, env_sd, verdict
// (below, inside or above the envelope; NA without one).
std::string SingleScaleTable(const ResultsData& results, char separator);
// decile (1 .. 9), radius (cm).
std::string DecilesTable(const ResultsData& results, char separator);
// key, value, as the results file writes them.
std::string ParametersTable(const ResultsData& results, char separator);

}  // namespace korvale
