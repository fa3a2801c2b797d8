#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/RunIdentity.h"

namespace korvale {

struct DistanceFunctionResults;

// What the .GFJ file states about its run besides the estimates.
struct DistanceFunctionsFileInfo {
    std::string dataset;      // the dataset file's name
    std::string versionLine;  // the program's version line, as in the results file
    short shaveNumber = -1;   // the shave step, -1 for a plain reduction
    bool useSigmas = false;   // envelope mean and SD instead of confidence limits
    std::int16_t confidence = 96;
    // The run's identity and the digest of the results file written with it
    // (empty: none); stamped into the header when the identity is set.
    RunIdentity run;
    std::string resultsDigest;
};

// The distance-functions file beside a results file: the results path with
// ".GFJ" in place of ".Korvale".
std::string DistanceFunctionsPathFor(const std::string& resultsPath);

// The file's lines: "#" lines about the run, the header row, one row per
// distance. Numbers in "%.7E"; a missing value is "NA".
std::vector<std::string> DistanceFunctionsLines(const DistanceFunctionResults& results,
                                                const DistanceFunctionsFileInfo& info);

// Writes the file in one piece; throws MessageError naming the path when it
// cannot be written.
void WriteDistanceFunctionsFile(const std::string& path, const DistanceFunctionResults& results,
                                const DistanceFunctionsFileInfo& info);

}  // namespace korvale
