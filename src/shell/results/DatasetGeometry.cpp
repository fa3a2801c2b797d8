// The 3-D view's only use of the engine: its Integrate reader and its hull
// builder, run on a silent host (no progress, no log, no alerts).
#include "shell/results/DatasetGeometry.h"

#include "core/Host.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/Errors.h"
#include "engine/SettingsTable.h"
#include "engine/SilentHost.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// Default settings without any file output of their own (no run log, no
// hull export written beside the dataset).
PrefStruct QuietPrefs() {
    PrefStruct p = DefaultPrefs();
    p.verbose = false;
    p.outputHull = false;
    return p;
}

}  // namespace

DatasetSpheres ReadDatasetSpheres(const std::string& path) {
    stringFile file(false, path);
    CrystalArray xls(kRegionCapacity);
    ReadMergeFile(xls, file);
    DatasetSpheres out;
    out.description = xls.description;
    out.spheres.reserve(xls.size());
    for (const Crystal& c : xls.xls) out.spheres.push_back({c.center, c.r});
    out.boundsKind = xls.boundsKind;
    out.boundsLow = xls.boundsLow;
    out.boundsHigh = xls.boundsHigh;
    out.cylCentre = xls.cylCentre;
    out.cylRadius = xls.cylRadius;
    out.cylHeight = xls.cylHeight;
    return out;
}

std::vector<HullExportContents::Facet> ConvexHullOfCentres(const std::string& datasetPath) {
    SilentHost host;
    const PrefStruct prefs = QuietPrefs();
    RunContext context(&host, prefs);
    context.ReseedGenerators();
    stringFile file(false, datasetPath);
    BoundingBox region = ReadRegion(context, file);
    try {
        FindSampleRegion(context, region, nullptr, false);
    } catch (const RunEnded&) {
        throw MessageError("The convex hull of \"" + datasetPath + "\" could not be built.");
    }
    std::vector<HullExportContents::Facet> facets;
    // Stated bounds the crystals fit in stay the region: it has no facets.
    if (!region.is<FacetSet>()) return facets;
    facets.reserve(region.sides().size());
    for (const Side& s : region.sides())
        facets.push_back({{s.pt1.point, s.pt2.point, s.pt3.point}, s.inVect});
    return facets;
}

}  // namespace korvale
