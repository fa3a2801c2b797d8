#pragma once
#include <string>
#include <vector>

namespace korvale {

// One size-distribution file as written beside a dataset: its header texts
// and its columns. The first column is the bin position: a fraction of the
// reference size for the mean, max and log files, centimetres for the
// nearest-neighbour and regular files.
struct SizeDistributionContents {
    short kind = -1;  // kMeanCSDKind ... kRegCSDKind
    std::string versionLine;
    std::string description;
    std::string title;                 // "Logarithmic size distribution data", ...
    std::vector<std::string> headers;  // "bin", "cum", "noncum" or "bin", "percent"
    std::vector<std::vector<double>> columns;
};

// Reads a size-distribution file of the given kind. A file that cannot be
// read, or whose table is not the kind's, throws a MessageError naming the
// file and the line.
SizeDistributionContents ReadSizeDistribution(const std::string& path, short kind);

}  // namespace korvale
