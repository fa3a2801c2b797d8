#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "crystals/CrystalArray.h"
#include "engine/PrefStruct.h"
#include "geometry/NumPtArray.h"
#include "geometry/NumberedPt.h"
#include "geometry/Point3DFloat.h"
#include "geometry/SideSet.h"

namespace korvale {

class Calculator;
class HoleSet;
class stringFile;

// One dataset's sample region: a shape (the convex hull of the crystal
// centres, the stated prism or cylinder, or a fitted primitive) together
// with the dataset's crystals, the hull's working points and the six
// extreme points.
class BoundingBox : public SideSet {
public:
    // Thrown by the random-simulation builder when it cannot place crystals.
    struct SimulationErr {};

    // Cylinder rim probes per octant in PrimitiveInBox.
    static constexpr int kNumOctantPoints = 25;
    static constexpr std::int32_t kRoughMCReductionFactor = 10;

    std::unique_ptr<CrystalArray> crystals;   // owned, may be absent
    std::unique_ptr<NumPtArray> hullPoints;   // owned, may be absent
    NumberedPt xMin, xMax;
    NumberedPt yMin, yMax;
    NumberedPt zMin, zMax;
    const PrefStruct* prefs = nullptr;  // not owned
    Calculator* calc = nullptr;         // not owned

    // An empty region (sides box without facets, no crystals).
    explicit BoundingBox(Calculator* engine);
    // Reads the whole dataset (header and crystals) from an open line file;
    // a read failure propagates as a MessageError naming the file.
    BoundingBox(Calculator* engine, stringFile& file);
    // Deep copy: shape, companions, working points, extreme points and a full
    // copy of the crystals.
    BoundingBox(const BoundingBox& source);
    BoundingBox& operator=(const BoundingBox&) = delete;
    virtual ~BoundingBox();

    // Assignment from another region: shape, working points, calc and a copy
    // of the crystals; extreme points and prefs keep their values.
    void Copy(const BoundingBox& source);
    using SideSet::Copy;

    // ---- Region queries (BoundingBox.cpp) ------------------------------
    bool PointInBox(const Point3DFloat& p, double margin) const;
    double NearestSideDist(const Point3DFloat& p) const;
    double GetMinDimension() const;
    double SurfaceArea() const;
    void FindBetterCenter();
    // A uniform point of the region's shape, drawn again while it lies in a
    // hole (holes may be null).
    void RandPtInPrimitiveNotHole(Point3DFloat& p, const HoleSet* holes) const;
    double GetMCVolFracGranularity(std::int16_t mode) const;
    void SetOffset(const Point3DFloat& d);

    // ---- Stated bounds (BoundingBox.cpp) -------------------------------
    void SetToStatedPrism();
    void SetToStatedCylinder();
    // Makes the region the stated shape; when crystals lie outside it asks
    // "Bounds Error": true to discard them (the caller removes them), false
    // for a new bounding box.
    bool CheckedAgainstBounds();
    // Makes the region the stated shape and removes the crystals outside.
    void AdjustToBounds();
    // Removes every crystal whose centre PointInBox (margin 0) rejects and
    // rebuilds the sorted list.
    void RemoveCrystalsOutside();

    // ---- Companion shapes (BoundingBoxCompanions.cpp) ------------------
    void BetterInscribedBox();

    // ---- Integrate writer (io/IntegrateWriter.cpp) ---------------------
    void writeIntegrateFile(stringFile& out, const std::string& firstLine,
                            const std::string& secondLine) const;

    // ---- Primitive containment (geometry/PrimitiveFitting.cpp) ---------
    // True when the cube, RP box or cylinder lies wholly inside the region.
    bool PrimitiveInBox(const SideSet& prim) const;

    // ---- Convex hull (geometry/ConvexHull.cpp) -------------------------
    void FindConvexHull();
    void PrepForHullOrPrimitive();
    void FindBoundPoints();
    void FindCenter();
    void FindInitialTetrahedron();
    bool UnfacetedPointsExist() const;
    void FindNextVertexAndMakeFacets();

    // ---- Hull builder's sweep hint (geometry/ConvexHull.cpp) -----------
    // For each working point (by its 16-bit number), the vertex numbers of
    // the facet that last showed it outside the hull. The sweep after an
    // insertion re-tests that facet first; a hint is always re-checked, so
    // an absent or stale one only costs time. Empty outside hull building.
    std::vector<std::uint64_t> hullSweepHint;

    // ---- Hull export (io/HullExport.cpp) -------------------------------
    void ExportBoxData();
};

}  // namespace korvale
