/*
 * Implements `korvale export`: one function declares the options and ties them to an
 * ExportRequest, the other carries the filled request out. The results file is read, for some
 * formats together with files beside it, and turned into one string, which is written only once it
 * is complete. A failure while reading or formatting therefore leaves no partial output. Failures
 * travel as exceptions to a single handler that prints them and gives status 1.
 */
#include "cli/ExportCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "cli/ExitStatus.h"
#include "cli/ExportTables.h"
#include "cli/GlobalTestsExport.h"
#include "cli/ResultsExport.h"
#include "io/AtomicWrite.h"
#include "io/DistanceFunctionsReader.h"
#include "io/ResultsReader.h"

namespace korvale {

namespace {

// Help text only; the column names and file names in it have to be kept in step with the table and
// JSON writers by hand.
constexpr const char* kExportFooter = R"(
json: one object with everything the results file holds: dataset, version,
description, parameters (each "key: value" line, typed by its setting:
true/false, numbers; a key Korvale does not know stays a string), region
(the region analysed, from NAME.Region when it belongs to the results), holes,
single_scale (a list in file order: label, a unique quantity name, value and,
where the line has them, env_min/env_max or env_mean/env_sd), deciles,
correlation (each heading of the correlation table mapped to its column;
correlation_columns keeps their order), crystals when the file has them, and
distance_functions when NAME.GFJ lies beside the results, and global_tests when
NAME.GlobalTests does (notes, no_tests, rows with the file's columns, and the
95 % global envelopes as bands). Not-a-number, the
cleared envelope values (3.4028235E+38 and the like) and infinities are null.

csv, tsv: the correlation table alone, one heading row, no separator after the
last field, NA for a missing value, and after each curve's three columns a
"NAME theo" column with the curve's value for a Poisson pattern (0 for L and
Lgd, 1 for the others). With --table single-scale: one row per single-scale
statistic (quantity, label, value, env_min, env_max, env_mean, env_sd,
verdict: below, inside or above its envelope); --table deciles: decile,
radius_cm; --table parameters: key, value. With --table global-tests: the rows of
NAME.GlobalTests instead (curve, test, statistic, p_value, r_min, r_max,
distances, simulations, verdict, outside).

Without --out the export goes to standard output; with it, FILE appears whole
or not at all.

Exit status: 0 done, 1 the results file could not be read or the output not
written, 2 usage error.)";

// WriteFileAtomically reports failure as a text, empty on success; this turns it into an exception
// that names the path, so it ends in the same handler as a failed read.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
    const std::string reason = WriteFileAtomically(path, bytes);
    if (!reason.empty()) throw std::runtime_error(path + ": cannot be written: " + reason);
}

// Compares the files and not the spelling, so "a.Korvale" and "./a.Korvale" are the same, as is a
// link to it. With the error code nothing is thrown: an output that does not exist yet simply
// gives false.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// The options keep references into `request`, so the caller's object has to outlive the parse.
// RESULTS has no existing-file check: a missing file passes the parser and is left to
// ReadResultsFile.
CLI::App* AddExportCommand(CLI::App& app, ExportRequest& request) {
    CLI::App* command = app.add_subcommand(
        "export", "Write a results file as JSON, or its correlation table as CSV/TSV");
    command->add_option("RESULTS", request.results, "The results file (NAME.Korvale)")
        ->type_name("FILE")
        ->required();
    command
        ->add_option("--format", request.format,
                     "json: everything; csv, tsv: the correlation table")
        ->type_name("json|csv|tsv")
        ->required()
        ->check(CLI::IsMember({"json", "csv", "tsv"}).description(""));
    command
        ->add_option("--table", request.table,
                     "csv, tsv: the correlation table (the default), the single-scale "
                     "statistics, the deciles, the parameters or the global tests")
        ->type_name("correlation|single-scale|deciles|parameters|global-tests")
        ->check(
            CLI::IsMember({"correlation", "single-scale", "deciles", "parameters", "global-tests"})
                .description(""));
    command->add_option("--out", request.out, "Write to FILE instead of standard output")
        ->type_name("FILE");
    command->footer(kExportFooter);
    return command;
}

int ExportResults(const ExportRequest& request, const Terminal& terminal) {
    // Checked before anything is read or written, because the export would replace its own input.
    // An empty `out` stands for standard output and has nothing to compare.
    if (!request.out.empty() && SameFile(request.out, request.results)) {
        terminal.err
            << "korvale export: --out names the results file itself; choose another file\n";
        return kExitUsage;
    }
    try {
        const ResultsData results = ReadResultsFile(request.results);
        std::string bytes;
        // The format is looked at first, so --table plays no part in a JSON export.
        if (request.format == "json") {
            // The three files beside the results are optional here. If one is left out for a
            // reason, the reason goes to stderr and the export continues without it, still ending
            // with status 0.
            std::string leftOut;
            const std::optional<DistanceFunctions> distance =
                ReadDistanceFunctionsBeside(results, &leftOut);
            if (!leftOut.empty()) terminal.err << "korvale export: " << leftOut << '\n';
            std::string regionLeftOut;
            const std::optional<RegionStatement> region = ReadRegionBeside(results, &regionLeftOut);
            if (!regionLeftOut.empty()) terminal.err << "korvale export: " << regionLeftOut << '\n';
            std::string testsLeftOut;
            const std::optional<GlobalTestsReport> tests =
                ReadGlobalTestsBeside(results, &testsLeftOut);
            if (!testsLeftOut.empty()) terminal.err << "korvale export: " << testsLeftOut << '\n';
            bytes = ResultsJson(results, distance, region, tests);
        } else if (request.table == "global-tests") {
            // Here the global tests are the whole output, so their absence is an error. A reason
            // from the reader is used as the message; an empty one is taken to mean that there is
            // no such file.
            std::string leftOut;
            const std::optional<GlobalTestsReport> tests = ReadGlobalTestsBeside(results, &leftOut);
            if (!tests)
                throw std::runtime_error(!leftOut.empty()
                                             ? leftOut
                                             : results.siblingPath(".GlobalTests") +
                                                   ": not found (the run simulated no envelopes)");
            // Only csv and tsv reach the table branches, so whatever is not csv gets a tab.
            bytes = GlobalTestsTable(*tests, request.format == "csv" ? ',' : '\t');
        } else if (request.table == "single-scale") {
            bytes = SingleScaleTable(results, request.format == "csv" ? ',' : '\t');
        } else if (request.table == "deciles") {
            bytes = DecilesTable(results, request.format == "csv" ? ',' : '\t');
        } else if (request.table == "parameters") {
            bytes = ParametersTable(results, request.format == "csv" ? ',' : '\t');
        } else {
            // Also the branch for a request without --table.
            bytes = CorrelationTable(results, request.format == "csv" ? ',' : '\t');
        }
        if (request.out.empty()) {
            // The flush has to come before the test below: the stream may hold the bytes back, and
            // a failed write would then show only after status 0 was returned.
            terminal.out << bytes << std::flush;
            // A full disk or a closed pipe behind standard output.
            if (!terminal.out) throw std::runtime_error("standard output cannot be written");
        } else
            WriteWholeFile(request.out, bytes);
        return kExitCompleted;
    } catch (const std::exception& e) {
        terminal.err << "korvale export: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace korvale
