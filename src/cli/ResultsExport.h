#pragma once
// The export formats of a results file: JSON with everything the file holds,
// and the correlation table alone as CSV or TSV for R, pandas and
// spreadsheets.
#include <optional>
#include <string>

#include "io/DistanceFunctionsReader.h"
#include "io/GlobalTestsReader.h"
#include "io/RegionFile.h"
#include "io/ResultsReader.h"

namespace korvale {

// An indented JSON object (see the README for its members); missing and
// infinite values are null. `distance` adds the "distance_functions" member,
// `region` the "region" member (cli/ExportValues.h), `tests` the
// "global_tests" member (cli/GlobalTestsExport.h).
std::string ResultsJson(const ResultsData& results,
                        const std::optional<DistanceFunctions>& distance,
                        const std::optional<RegionStatement>& region = std::nullopt,
                        const std::optional<GlobalTestsReport>& tests = std::nullopt);

// The correlation table with one heading row, `separator` between fields
// (none after the last), NA for a missing value, and after each curve's
// three columns a "NAME theo" column with the curve's value for a Poisson
// pattern. Throws std::runtime_error when the file has no correlation
// functions.
std::string CorrelationTable(const ResultsData& results, char separator);

}  // namespace korvale
