/*
 * Gathers what the 3-D view draws for one dataset, in a fixed sequence: crystals, region
 * wireframe, holes, then the box and radius range around them. ReadDatasetSpheres supplies spheres
 * and stated bounds, and the outline functions turn shapes into line segments. A missing or
 * unreadable dataset ends the work early with a note, since the region depends on it; later
 * failures only add a note and leave the rest of the scene in place. The box comes last because it
 * is measured from the lists filled before it.
 */
#include "shell/results/DatasetScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "crystals/DatasetKinds.h"

namespace korvale {

namespace {

// Widens the box just enough to hold a sphere of radius r at p; r = 0 adds a bare point. With x
// limits 0 and 1, a sphere at x = 2 with r = 0.5 moves the upper limit to 2.5 and leaves the lower
// at 0.
void Grow(Point3DFloat& lo, Point3DFloat& hi, const Point3DFloat& p, double r) {
    lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r)};
    hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r)};
}

// The error_code overload reports a file system failure as false instead of throwing. A folder or
// an empty path also counts as absent.
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// There is no default label, so a compiler can warn when a new Region value lacks its sentence.
const char* RegionDescription(DatasetScene::Region region) {
    switch (region) {
        case DatasetScene::Region::StatedPrism:
            return "Region: the stated prism";
        case DatasetScene::Region::StatedCylinder:
            return "Region: the stated cylinder";
        case DatasetScene::Region::HullExport:
            return "Region: the hull export (_bbox.txt)";
        case DatasetScene::Region::ConvexHull:
            return "Region: the convex hull of the centres";
        case DatasetScene::Region::None:
            break;
    }
    return "Region: not drawn";
}

DatasetScene LoadDatasetScene(const std::string& datasetPath, const std::string& holesPath,
                              const std::string& hullExportPath) {
    DatasetScene scene;
    scene.datasetPath = datasetPath;
    if (!Exists(datasetPath)) {
        scene.notes.push_back("The dataset file \"" + datasetPath +
                              "\" named by the results is not in the results file's folder, so "
                              "its crystals cannot be shown.");
        return scene;
    }
    DatasetSpheres data;
    try {
        data = ReadDatasetSpheres(datasetPath);
    } catch (const std::exception& e) {
        scene.notes.push_back(e.what());
        return scene;
    }
    scene.datasetFound = true;
    scene.crystals = std::move(data.spheres);

    // Stated bounds take precedence: with a prism or cylinder, the hull export is not even opened.
    if (data.boundsKind == kPrismBounds) {
        scene.region = DatasetScene::Region::StatedPrism;
        scene.regionOutline = PrismOutline(data.boundsLow, data.boundsHigh);
    } else if (data.boundsKind == kCylinderBounds) {
        scene.region = DatasetScene::Region::StatedCylinder;
        scene.regionOutline = CylinderOutline(data.cylCentre, data.cylRadius, data.cylHeight);
    } else {
        if (Exists(hullExportPath)) {
            try {
                scene.regionOutline = FacetOutline(ReadHullExport(hullExportPath).facets);
                // An export that yields no edges leaves region at None, just as one that fails to
                // read does, so the convex hull below is tried next.
                if (!scene.regionOutline.empty()) scene.region = DatasetScene::Region::HullExport;
            } catch (const std::exception& e) {
                scene.notes.push_back(e.what());
            }
        }
        if (scene.region == DatasetScene::Region::None) {
            try {
                // Reads the dataset again by its path, independently of the crystals already moved
                // into the scene.
                scene.regionOutline = FacetOutline(ConvexHullOfCentres(datasetPath));
                scene.region = DatasetScene::Region::ConvexHull;
            } catch (const std::exception& e) {
                scene.notes.push_back(std::string("The region is not drawn: ") + e.what());
            } catch (...) {
                scene.notes.push_back(
                    "The region is not drawn: the convex hull of the crystal "
                    "centres could not be built.");
            }
        }
    }

    if (!holesPath.empty()) {
        if (!Exists(holesPath)) {
            scene.notes.push_back("The holes file \"" + holesPath +
                                  "\" used by the run is not beside the results file, so the "
                                  "holes are not shown.");
        } else {
            try {
                scene.holes = ReadDatasetSpheres(holesPath).spheres;
                for (const auto& h : scene.holes) {
                    // A negative radius is drawn by its size, and the box below measures it the
                    // same way.
                    auto rings = SphereOutline(h.centre, std::fabs(h.r));
                    scene.holeOutline.insert(scene.holeOutline.end(), rings.begin(), rings.end());
                }
            } catch (const std::exception& e) {
                scene.notes.push_back(e.what());
            }
        }
    }

    const double inf = std::numeric_limits<double>::infinity();
    // An inverted box: the first Grow replaces both limits. A crystal at x = 2 with r = 0.5 gives
    // 1.5 to 2.5, without pulling in the origin.
    scene.low = {inf, inf, inf};
    scene.high = {-inf, -inf, -inf};
    double rmin = inf, rmax = 0;
    for (const auto& c : scene.crystals) {
        Grow(scene.low, scene.high, c.centre, std::fabs(c.r));
        // Zero and negative radii count towards the box but not the range: 0.2, 0 and -0.5 give
        // 0.2 as both smallest and largest.
        if (c.r > 0) {
            rmin = std::min(rmin, c.r);
            rmax = std::max(rmax, c.r);
        }
    }
    for (const auto& s : scene.regionOutline) {
        Grow(scene.low, scene.high, s.a, 0);
        Grow(scene.low, scene.high, s.b, 0);
    }
    for (const auto& h : scene.holes) Grow(scene.low, scene.high, h.centre, std::fabs(h.r));
    // Still inverted means nothing was added, so the box collapses to the origin rather than
    // passing infinities on.
    if (scene.low.x > scene.high.x) scene.low = scene.high = {0, 0, 0};
    scene.minRadius = rmax > 0 ? rmin : 0;
    scene.maxRadius = rmax;
    return scene;
}

}  // namespace korvale
