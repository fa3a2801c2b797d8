#pragma once
// NAME.Region beside a results file: the region the run analysed
// (geometry/RegionStatement.h), for the export, the plots and the results
// window, which cannot learn it from the results file's bytes. Tab-separated
// text: "#" lines about the run (its stamp, io/ReportStamp.h), then one
// "key<TAB>value..." line per fact, numbers in the C locale, NA for none.
#include <optional>
#include <string>
#include <vector>

#include "core/RunIdentity.h"
#include "geometry/RegionStatement.h"

namespace korvale {

struct ResultsData;

// The results path with ".Region" in place of ".Korvale".
std::string RegionPathFor(const std::string& resultsPath);

std::vector<std::string> RegionFileLines(const RegionStatement& statement,
                                         const std::string& dataset, const std::string& versionLine,
                                         short shaveNumber, const RunIdentity& run,
                                         const std::string& resultsDigest);

// Writes the file in one piece; throws MessageError naming the path when it
// cannot be written.
void WriteRegionFile(const std::string& path, const std::vector<std::string>& lines);

// Reads NAME.Region; throws ResultsReadError naming the file and line.
RegionStatement ReadRegionFile(const std::string& path);
// The region file beside a results file when it belongs to the same run;
// nothing when there is none, or when it is another run's (then `leftOut`
// receives "NAME.Region is left out: why"). Throws ResultsReadError when it
// is there but cannot be read.
std::optional<RegionStatement> ReadRegionBeside(const ResultsData& results,
                                                std::string* leftOut = nullptr);

}  // namespace korvale
