/*
 * Merges several results files into one table and writes it as CSV, TSV or JSON. The parser fills
 * a SummaryRequest; SummarizeResults then checks the output path, reads the inputs, builds the
 * table, turns it into text in memory and writes it last. A bad output path ends as a usage error
 * before any input is read, while exceptions from the later steps reach one handler that prints
 * the reason and returns an error status.
 */
#include "cli/SummaryCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <stdexcept>

#include "cli/ExitStatus.h"
#include "io/AtomicWrite.h"
#include "io/ResultsReader.h"
#include "io/ResultsSummary.h"

namespace korvale {

namespace {

constexpr const char* kSummaryFooter = R"(
One row per results file, in the order given: dataset, results, crystals_used,
volume (cm^3), intensity (crystals per cm^3), volume_fraction, then every other
single-scale statistic under its quantity name (as in `korvale export --format
json`), each statistic that has an envelope followed by NAME_verdict: below,
inside or above its envelope (limits, or mean +- 2 SD). Then for each curve
CURVE_erl_p and CURVE_dclf_p, the p-values of its global envelope tests read
from NAME.GlobalTests beside the results file, and global_tests_note, which says
why a row has none. A value the file lacks is NA (null in JSON).

The extension of --out picks the format: .csv (comma-separated), .tsv (tab-
separated), both with one heading row, or .json (an array of one object per
dataset). R: read.csv("TABLE.csv"); pandas: pd.read_csv("TABLE.csv").
The table appears whole or not at all; a results file that cannot be read
stops the command before anything is written.

Exit status: 0 done, 1 a results file could not be read or the table not
written, 2 usage error.)";

// Lower-cased so that "Table.CSV" gives ".csv" and matches the checks below; a name without an
// extension gives an empty string, which they reject. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string Extension(const std::string& path) {
    std::string e = std::filesystem::path(path).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Compares the files themselves, not the spelling, so "a" and "./a" count as the same. With the
// error code it does not throw: a table that does not exist yet counts as a different file.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// The parser keeps references to the fields of request and fills them when it parses, so request
// must outlive the parsing.
CLI::App* AddSummaryCommand(CLI::App& app, SummaryRequest& request) {
    CLI::App* command = app.add_subcommand(
        "summary", "Write one table with a row per results file (CSV, TSV or JSON)");
    command->add_option("RESULTS", request.results, "Results files (NAME.Korvale), one row each")
        ->type_name("FILE")
        ->required();
    command
        ->add_option("--out", request.out,
                     "The table to write; its extension (.csv, .tsv or .json) picks the format")
        ->type_name("TABLE.csv|.tsv|.json")
        ->required();
    command->footer(kSummaryFooter);
    return command;
}

int SummarizeResults(const SummaryRequest& request, const Terminal& terminal) {
    for (const std::string& r : request.results)
        if (SameFile(request.out, r)) {
            terminal.err << "korvale summary: --out names the results file " << r
                         << " itself; choose another file\n";
            return kExitUsage;
        }
    const std::string format = Extension(request.out);
    if (format != ".csv" && format != ".tsv" && format != ".json") {
        terminal.err << "korvale summary: --out " << request.out
                     << ": the table must end in .csv, .tsv or .json\n";
        return kExitUsage;
    }
    try {
        std::vector<SummarySource> sources;
        for (const std::string& path : request.results) {
            SummarySource s;
            s.results = ReadResultsFile(path);
            s.resultsName = path;
            ReadGlobalTestsForSummary(s);
            sources.push_back(std::move(s));
        }
        const SummaryTable table = BuildSummaryTable(sources);
        // Just the three extensions checked above get this far, so the last branch is the .tsv
        // case.
        const std::string bytes = format == ".json"  ? SummaryJson(table)
                                  : format == ".csv" ? SummaryDelimited(table, ',')
                                                     : SummaryDelimited(table, '\t');
        // An empty reason means success; any other is thrown so that it ends in the handler below.
        const std::string reason = WriteFileAtomically(request.out, bytes);
        if (!reason.empty())
            throw std::runtime_error(request.out + ": cannot be written: " + reason);
        return kExitCompleted;
    } catch (const std::exception& e) {
        terminal.err << "korvale summary: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace korvale
