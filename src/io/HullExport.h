#pragma once
#include <string>

namespace korvale {

// The hull export is named after the dataset's path cut just before its
// first "." (searched from the start of the whole path, so a dot in a folder
// name cuts there). A path without any dot is taken whole.
std::string HullExportBase(const std::string& datasetPath);

// The export's path: the base followed by "_bbox.txt".
std::string HullExportPath(const std::string& datasetPath);

}  // namespace korvale
