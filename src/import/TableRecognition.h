#pragma once
// Which columns of an object table hold the label, the centre and the size,
// and in what units: recognised from the header for the tables segmentation
// tools write, or named by the user.
#include <string>

#include "import/CsvTable.h"
#include "import/ImportedDataset.h"

namespace korvale {

enum class SizeKind { VoxelCount, Volume, Radius, Diameter };

struct TableLayout {
    std::string kind;  // "scikit-image regionprops_table", ..., "table"
    int label = -1;    // column indices; label -1: rows are numbered from 1
    int x = -1, y = -1, z = -1, size = -1;
    SizeKind sizeKind = SizeKind::Volume;
    bool centresInVoxels = false;  // centres are voxel coordinates
    // Voxels added to a voxel-coordinate centre before scaling, so that the
    // centre is in the frame where voxel i spans [i, i+1): 0.5 for
    // zero-based voxel indices, -0.5 for one-based ones.
    double centreShift = 0;
    bool sizeInVoxels = false;  // the size counts voxels (or voxel lengths)
    std::string tableUnit;      // a unit the header names, empty when none
    // Rows of labels absent from the image (zero volume, no centre), which
    // some tools list, are left out instead of refused.
    bool absentRows = false;
};

// The layout of the table called `name`. Columns named in the options win
// over recognition. Throws ImportError naming the file and the missing
// column when the header is not recognised or a named column is absent.
TableLayout RecogniseTable(const CsvTable& table, const ImportOptions& options,
                           const std::string& name);

// What each recognised table needs, for --help and the messages.
extern const char* const kRecognisedTablesText;

}  // namespace korvale
