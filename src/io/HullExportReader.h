#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/Point3DFloat.h"

namespace korvale {

// What a hull export holds: the centre line and one triangle per facet, with
// the facet's inward normal.
struct HullExportContents {
    struct Facet {
        std::array<Point3DFloat, 3> corners;
        Point3DFloat inVect;
    };
    std::string base;  // the dataset path as written on the first line
    Point3DFloat center;
    std::vector<Facet> facets;
};

// Reads a hull export ("<base>_bbox.txt"). A file that cannot be read or is
// not an export throws a MessageError naming the file and, where one applies,
// the line and what is wrong with it.
HullExportContents ReadHullExport(const std::string& path);

}  // namespace korvale
