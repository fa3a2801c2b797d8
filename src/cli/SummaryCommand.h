#pragma once
// `korvale summary RESULTS.Korvale... --out TABLE.csv|.tsv|.json`.
#include <string>
#include <vector>

#include "cli/Terminal.h"

namespace CLI {
class App;
}

namespace korvale {

struct SummaryRequest {
    std::vector<std::string> results;  // the results files, one row each
    std::string out;                   // the table; its extension picks the format
};

// Declares the command and its options on the program's parser.
CLI::App* AddSummaryCommand(CLI::App& app, SummaryRequest& request);
// Runs it; returns the exit status (ExitStatus.h).
int SummarizeResults(const SummaryRequest& request, const Terminal& terminal);

}  // namespace korvale
