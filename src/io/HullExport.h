#pragma once
#include <string>

namespace korvale {

class BoundingBox;

// The hull export is named after the dataset's path with its file name cut
// just before the name's first "." ("/a.b/run7.v2.Int" -> "/a.b/run7"). A
// file name without any dot is taken whole.
std::string HullExportBase(const std::string& datasetPath);

// The export's path: the base followed by "_bbox.txt".
std::string HullExportPath(const std::string& datasetPath);

// Writes the region's facets beside its dataset (in one piece, replacing an
// older export); a region not read from a file writes nothing.
void ExportBoxData(const BoundingBox& region);

}  // namespace korvale
