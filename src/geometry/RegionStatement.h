#pragma once
// Which region a dataset was analysed in, said in words and numbers: its
// kind, how it was chosen (the settings and the stated bounds), its size and
// volume, and warnings when it will mislead (a fitted primitive with much
// empty space around the crystals, crystals outside the stated bounds).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Point3DFloat.h"
#include "geometry/PrimitiveFitting.h"

namespace korvale {

class BoundingBox;

// Below this fraction of a fitted primitive filled by the convex hull of the
// crystal centres, the empty rest reads as clustering: a warning says so.
constexpr double kLeastHullFill = 0.8;

struct RegionStatement {
    std::string kind;    // "rectangular prism", "cylinder", "convex hull"
    std::string chosen;  // how: "fitted around the crystal centres (sampleShape=1, ...)"
    Point3DFloat centre;
    // Prism: edge lengths x, y, z; cylinder: radius, height, 0; hull: the
    // extents of its bounding box along x, y, z. In cm.
    Point3DFloat dimensions;
    std::size_t facets = 0;  // a hull's facets, else 0
    double volume = 0;       // cm³
    // The convex hull of the crystal centres, when the region is a primitive
    // fitted around them (NaN otherwise).
    double hullVolume = 0;
    std::string stated = "none";  // the stated bounds: "none", "rectangular prism", "cylinder"
    double statedVolume = 0;      // NaN without stated bounds
    std::size_t crystals = 0;     // in the dataset before the region was chosen
    std::size_t outsideStated = 0;
    std::vector<std::string> warnings;

    // One line: "rectangular prism 1.970 x 1.980 x 1.990 cm (volume 7.750 cm³), fitted ...".
    std::string Summary() const;
};

// What the dataset states before the region is chosen: its bounds and the
// crystals outside them. Call before the region is fitted.
RegionStatement NoteStatedBounds(const BoundingBox& region);

// `noted` completed from the chosen region and the options that chose it;
// builds the convex hull of the centres (on its own generators seeded with
// `seed`, drawing nothing from the run's) when the region is a primitive
// fitted around them.
RegionStatement DescribeRegion(RegionStatement noted, const BoundingBox& region,
                               const PrimitiveOptions& options, std::int32_t seed);

// The statement as run-log lines ("Region analysed: ...", "Warning: ...").
std::vector<std::string> RegionLogLines(const RegionStatement& statement);

}  // namespace korvale
