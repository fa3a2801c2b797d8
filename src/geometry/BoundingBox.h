#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/NumberedPt.h"
#include "core/Point3DFloat.h"
#include "core/PrefStruct.h"
#include "crystals/CrystalArray.h"
#include "geometry/NumPtArray.h"
#include "geometry/SideSet.h"

namespace korvale {

class HoleSet;
class Rand48;
class Reporter;
struct RunContext;
class stringFile;

// One dataset's sample region: a shape (the convex hull of the crystal
// centres, the stated prism or cylinder, or a fitted primitive) together
// with the dataset's crystals, the hull's working points and the six
// extreme points.
class BoundingBox : public SideSet {
  public:
    // Cylinder rim probes per octant in PrimitiveInBox.
    static constexpr int kNumOctantPoints = 25;
    static constexpr std::int32_t kRoughMCReductionFactor = 10;

    std::unique_ptr<CrystalArray> crystals;  // owned, may be absent
    std::unique_ptr<NumPtArray> hullPoints;  // owned, may be absent
    NumberedPt xMin, xMax;
    NumberedPt yMin, yMax;
    NumberedPt zMin, zMax;

    // An empty region (sides box without facets, no crystals).
    BoundingBox();
    // A region holding these crystals (read by ReadRegion, io/IntegrateReader.h).
    explicit BoundingBox(std::unique_ptr<CrystalArray> xls);
    // Deep copy: shape, companions, working points, extreme points and a full
    // copy of the crystals.
    BoundingBox(const BoundingBox& source);
    BoundingBox& operator=(const BoundingBox&) = delete;
    virtual ~BoundingBox();

    // Assignment from another region: shape, working points and a copy of
    // the crystals; the extreme points keep their values.
    void Copy(const BoundingBox& source);
    using SideSet::Copy;

    // ---- Region queries (BoundingBox.cpp) ------------------------------
    bool PointInBox(const Point3DFloat& p, double margin) const;
    double NearestSideDist(const Point3DFloat& p) const;
    double GetMinDimension() const;
    double SurfaceArea() const;
    void FindBetterCenter();
    // A uniform point of the region's shape drawn from rng, drawn again
    // while it lies in a hole (holes may be null).
    void RandPtInPrimitiveNotHole(Rand48& rng, Point3DFloat& p, const HoleSet* holes) const;
    // The resolution of a Monte Carlo fraction from mcReps points (mode -2:
    // the rough estimate's).
    double GetMCVolFracGranularity(std::int32_t mcReps, std::int16_t mode) const;
    void SetOffset(const Point3DFloat& d);

    // ---- Stated bounds (BoundingBox.cpp) -------------------------------
    void SetToStatedPrism();
    void SetToStatedCylinder();
    // Makes the region the stated shape and answers how many crystals lie
    // outside it (the driver decides what follows: engine/StatedBounds.h).
    std::size_t TakeStatedBounds();
    // The stated shape stays the region: the crystals outside it go and the
    // inscribed box is made.
    void KeepStatedBounds(Reporter& reporter);
    // Makes the region the stated shape and removes the crystals outside.
    void AdjustToBounds();
    // Removes every crystal whose centre PointInBox (margin 0) rejects and
    // rebuilds the sorted list.
    void RemoveCrystalsOutside();

    // ---- Companion shapes (BoundingBoxCompanions.cpp) ------------------
    void BetterInscribedBox(Reporter& reporter);

    // ---- Primitive containment (geometry/PrimitiveFitting.cpp) ---------
    // True when the cube, RP box or cylinder lies wholly inside the region.
    bool PrimitiveInBox(const SideSet& prim) const;

    // ---- Convex hull (geometry/ConvexHull.cpp) -------------------------
    // exportHull (may be empty) receives the hull when `exportFound` (the
    // settings' `outputHull`) asks for it and before the "Problem here"
    // failure.
    using HullExporter = std::function<void(const BoundingBox& hull)>;
    void FindConvexHull(RunContext& ctx, const HullExporter& exportHull, bool exportFound);
    void PrepForHullOrPrimitive(Reporter& reporter);
    void FindBoundPoints(Reporter& reporter);
    void FindCenter(Reporter& reporter);
    // Shuffles the working points with ctx.shuffleRng.
    void FindInitialTetrahedron(RunContext& ctx);
    bool UnfacetedPointsExist() const;
    void FindNextVertexAndMakeFacets(Reporter& reporter);

    // ---- Hull builder's sweep hint (geometry/ConvexHull.cpp) -----------
    // For each working point (by its number), the vertex numbers of
    // the facet that last showed it outside the hull. The sweep after an
    // insertion re-tests that facet first; a hint is always re-checked, so
    // an absent or stale one only costs time. Empty outside hull building.
    std::vector<std::uint64_t> hullSweepHint;
};

// The dataset's file name for messages ("the dataset" for a region built in
// memory).
std::string DatasetName(const BoundingBox& region);

}  // namespace korvale
