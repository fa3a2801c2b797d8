#pragma once
// Reading the distance-function table written beside a dataset
// (NAME.GFJ): comment lines starting with "#", a heading row, then
// tab-separated rows of numbers with NA for a missing value.
#include <string>
#include <vector>

#include "io/ResultsReader.h"

namespace korvale {

struct DistanceFunctions {
    std::vector<std::string> comments;  // the "#" lines, without the "#"
    ResultsTable table;                 // missing values are NaN
};

// Throws ResultsReadError naming the file and line.
DistanceFunctions ReadDistanceFunctions(const std::string& path);
DistanceFunctions ParseDistanceFunctions(const std::string& bytes, const std::string& path);

}  // namespace korvale
