#pragma once
#include <string>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/DatasetKinds.h"
#include "io/HullExportReader.h"

namespace korvale {

// What the 3-D view needs of an Integrate file: the spheres and the stated
// bounds. Everything here is read through the engine's own reader, so the
// view shows what an analysis of the file would see.
struct DatasetSpheres {
    struct Sphere {
        Point3DFloat centre;
        double r = 0;
    };
    std::string description;
    std::vector<Sphere> spheres;
    int boundsKind = kNoBounds;  // a BoundsKind
    Point3DFloat boundsLow, boundsHigh;
    Point3DFloat cylCentre;
    double cylRadius = 0, cylHeight = 0;
};

// Reads an Integrate file (a dataset or a holes file). Throws a MessageError
// naming the file (and line) when it cannot be read.
DatasetSpheres ReadDatasetSpheres(const std::string& path);

// The convex hull of the sphere centres, computed by the engine's hull
// builder, as facets. Throws a MessageError when there is no hull (fewer
// than four centres, or all in one plane).
std::vector<HullExportContents::Facet> ConvexHullOfCentres(const std::string& datasetPath);

}  // namespace korvale
