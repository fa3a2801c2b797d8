#pragma once
#include <map>
#include <string>
#include <vector>

#include "cli/Terminal.h"
#include "cli/TerminalHost.h"

namespace korvale {

// Everything `korvale run` was given.
struct RunRequest {
    std::vector<std::string> datasets;
    std::string holes;              // empty: no holes file
    std::vector<std::string> sets;  // "KEY=VALUE", in command-line order
    std::string settingsFile;       // empty: none
    TerminalHostOptions host;
    // Files analysed at the same time (0: one per processor core).
    int jobs = 0;
    // Use the straightforward all-pairs algorithms instead of the indexed ones.
    bool referenceAlgorithms = false;
    // Also write the distance functions G, F and J (<dataset>.GFJ).
    bool distanceFunctions = false;
    // Simulations place every crystal at random, those on the boundary of a
    // region drawn around the data too (the earlier null model).
    bool moveBoundaryCrystals = false;
    // "RMIN:RMAX": the distances of the global envelope tests; empty for
    // every distance where all curves are defined.
    std::string testRange;
};

// The per-run overrides, key to text: first the keys of the INI file (if
// any), then every --set, a later one replacing an earlier one. Throws
// UsageError naming the key for an unknown key, a value its setting cannot
// read, or a --set without "=".
std::map<std::string, std::string> CollectOverrides(const std::string& settingsFile,
                                                    const std::vector<std::string>& sets);

// Runs the analysis of the datasets, in order, with the stored settings and
// the overrides, and returns the exit status (ExitStatus.h).
int RunDatasets(const RunRequest& request, const Terminal& terminal);

}  // namespace korvale
