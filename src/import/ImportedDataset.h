#pragma once
// What an import makes of a source: crystals in centimetres, the region's
// box (for a label image) and the words that describe the conversion.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/Units.h"

namespace korvale {

// How a source is read; every field may stay at its default.
struct ImportOptions {
    std::optional<VoxelSize> voxelSize;  // in `unit`; replaces the source's own
    std::string unit;                    // empty: the source's own, if it has one
    // A table's columns by name (all of x, y, z and one size column, or none).
    std::string xColumn, yColumn, zColumn, labelColumn;
    std::string radiusColumn, diameterColumn, volumeColumn;
    std::uint64_t minVoxels = 0;    // labels with fewer voxels are dropped
    bool dropBorderLabels = false;  // drop labels touching the image's faces
    bool hullRegion = false;        // write no bounds (the hull is the region)
    unsigned threads = 0;           // 0: one per processor core
    // Called now and then while a label image is read (fraction done, 0 to 1).
    std::function<void(double)> progress;
};

struct ImportedCrystal {
    std::int64_t label = 0;             // the source's label (the row number without one)
    double x = 0, y = 0, z = 0, r = 0;  // cm
    std::uint64_t voxels = 0;           // label images: the voxel count
};

struct ImportedDataset {
    std::string source;                     // the source's path
    std::string kind;                       // "scikit-image regionprops_table", "label image", ...
    std::vector<ImportedCrystal> crystals;  // in label order (tables: row order)
    // The region's box from the origin to boxHigh (cm), when the source has one
    // and the hull was not asked for.
    std::optional<std::array<double, 3>> boxHigh;
    // Label images: width, height and page count.
    std::array<std::size_t, 3> voxelsPerAxis{};
    std::optional<VoxelSize> voxelSize;  // in `unit`, when the source is in voxels
    std::string unit;                    // short name of the source's unit
    // The columns used, "x: centroid-2 (voxel index)" and so on.
    std::vector<std::string> columns;
    // How values became centimetres, one clause each (for the description).
    std::string conversion;
    // Labels (or rows) left out, with why: "3 labels with fewer than 10 voxels".
    std::vector<std::string> dropped;
};

}  // namespace korvale
