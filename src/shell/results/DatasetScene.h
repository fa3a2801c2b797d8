#pragma once
#include <string>
#include <vector>

#include "shell/results/DatasetGeometry.h"
#include "shell/results/RegionOutline.h"

namespace korvale {

// Everything the 3-D view draws for one results file: the dataset's crystals,
// the region's wireframe, the holes, and notes on what could not be shown.
struct DatasetScene {
    enum class Region { None, StatedPrism, StatedCylinder, HullExport, ConvexHull };

    std::string datasetPath;
    bool datasetFound = false;
    std::vector<DatasetSpheres::Sphere> crystals;
    std::vector<DatasetSpheres::Sphere> holes;
    std::vector<OutlineSegment> regionOutline;
    // The caption of the region drawn when it is the one the run analysed
    // (shell/results/AnalysedRegion.h); empty: RegionDescription(region).
    std::string regionCaption;
    std::vector<OutlineSegment> holeOutline;
    Region region = Region::None;
    // Plain sentences for the user: a missing dataset or holes file, a region
    // that could not be drawn.
    std::vector<std::string> notes;

    // The smallest and largest positive radius among the crystals (0 when none).
    double minRadius = 0, maxRadius = 0;
    // The box around everything drawn.
    Point3DFloat low, high;
};

// Builds the scene of a dataset. The region is the stated prism or cylinder;
// without stated bounds, the hull export at `hullExportPath` when that file
// exists, else the convex hull of the crystal centres. `holesPath` may be
// empty (the run used no holes file). Never throws: what cannot be read
// becomes a note.
DatasetScene LoadDatasetScene(const std::string& datasetPath, const std::string& holesPath,
                              const std::string& hullExportPath);

// The sentence shown for each kind of region.
const char* RegionDescription(DatasetScene::Region region);

}  // namespace korvale
