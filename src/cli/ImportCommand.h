#pragma once
// `korvale import SOURCE [--out FILE.Int] [options]`: an object table (CSV,
// TSV) or a TIFF label image written as an Integrate file; and the same
// import for the tables and images given to `korvale run`.
#include <string>
#include <vector>

#include "cli/Terminal.h"
#include "import/ImportedDataset.h"

namespace CLI {
class App;
}

namespace korvale {

// The import options as the command line gives them.
struct ImportRequest {
    std::string source;
    std::string out;        // empty: <source stem>.Int beside the source
    std::string voxelSize;  // "S" or "SX,SY,SZ"; empty: the source's own
    std::string region = "box";
    bool force = false;
    bool quiet = false;
    ImportOptions options;
};

// Declares `korvale import` and its options on the program's parser.
CLI::App* AddImportCommand(CLI::App& app, ImportRequest& request);
// Declares the options of an import on another command (`run`).
void AddImportOptions(CLI::App& command, ImportRequest& request);
// The text for a command's --help that lists the recognised tables.
std::string ImportHelpText();

// Runs `korvale import`; returns the exit status (ExitStatus.h).
int ImportSource(ImportRequest request, const Terminal& terminal);

// Imports every table or label image among the datasets to <stem>.Int beside
// it and puts that file in its place. An existing <stem>.Int is replaced
// only when an earlier import of the same source wrote it, or with --force.
// Returns kExitCompleted, or the exit status after a failure (said on err).
int ImportRunSources(std::vector<std::string>& datasets, ImportRequest request,
                     const Terminal& terminal);

}  // namespace korvale
