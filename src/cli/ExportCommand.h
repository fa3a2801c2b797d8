#pragma once
// `korvale export RESULTS.Korvale --format json|csv|tsv [--out FILE]`.
#include <string>

#include "cli/Terminal.h"

namespace CLI {
class App;
}

namespace korvale {

struct ExportRequest {
    std::string results;  // the results file
    std::string format;   // json, csv or tsv
    std::string out;      // empty: standard output
    // csv, tsv: "correlation" or "global-tests" (NAME.GlobalTests beside).
    std::string table = "correlation";
};

// Declares the command and its options on the program's parser.
CLI::App* AddExportCommand(CLI::App& app, ExportRequest& request);
// Runs it; returns the exit status (ExitStatus.h).
int ExportResults(const ExportRequest& request, const Terminal& terminal);

}  // namespace korvale
