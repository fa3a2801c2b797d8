#pragma once
// Reading the global-test reports beside a results file (NAME.GlobalTests
// and NAME.GlobalBands; io/GlobalTestsFile.h describes their columns).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/ResultsReader.h"
#include "stats/GlobalTests.h"

namespace korvale {

struct GlobalTestsReport {
    std::string path;                   // the .GlobalTests file read
    std::vector<std::string> comments;  // its "#" lines, without the "#"
    std::vector<GlobalTestRow> rows;
    // From the .GlobalBands file beside it; empty when there is none.
    std::vector<GlobalBand> bands;

    // The text after "# KEY:\t"; empty when absent.
    std::string note(std::string_view key) const;
    std::string dataset() const { return note("Dataset"); }
    // "# Simulations:" as a number; -1 when absent or unreadable.
    int simulations() const;
    // "# Shave iteration:"; -1 for a plain reduction.
    int shaveStep() const;
    // Why nothing was tested; empty when the file has rows.
    std::string noTests() const { return note("No tests"); }
    // The row of a curve and test, or null.
    const GlobalTestRow* find(std::string_view curve, std::string_view test) const;
    // The global envelope of a curve, or null.
    const GlobalBand* band(std::string_view curve) const;
};

// Throw ResultsReadError naming the file and line.
GlobalTestsReport ParseGlobalTests(const std::string& bytes, const std::string& path);
// Adds the rows of a .GlobalBands file to the report's bands.
void ParseGlobalBands(const std::string& bytes, const std::string& path, GlobalTestsReport& report);
// Reads the .GlobalTests file at `path`, and the .GlobalBands file beside it
// when there is one.
GlobalTestsReport ReadGlobalTests(const std::string& path);
// The report beside a results file; nothing when there is none or when it
// belongs to another run (io/ReportStamp.h): then `leftOut`, when given,
// receives "NAME.GlobalTests is left out: why".
std::optional<GlobalTestsReport> ReadGlobalTestsBeside(const ResultsData& results,
                                                       std::string* leftOut = nullptr);

}  // namespace korvale
