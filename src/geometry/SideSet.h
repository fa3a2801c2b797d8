#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "crystals/Crystal.h"
#include "core/Rand48.h"
#include "core/NumberedPt.h"
#include "core/Point3DFloat.h"
#include "geometry/Side.h"

namespace korvale {

class CrystalArray;

// The four kinds of shape, a closed set: every switch over a kind names
// each of them (no default label), so the compiler reports a switch that
// misses one.
enum class ShapeKind : std::int16_t {
    Cube = 0,      // axis-aligned cube, sideLen
    Sides = 1,     // convex polyhedron of facets
    Prism = 2,     // axis-aligned rectangular prism, dimensions
    Cylinder = 3,  // cylinder with its axis along z, ht and rad
};
inline constexpr ShapeKind kCubeBox = ShapeKind::Cube;
inline constexpr ShapeKind kSidesBox = ShapeKind::Sides;
inline constexpr ShapeKind kRPBox = ShapeKind::Prism;
inline constexpr ShapeKind kCylBox = ShapeKind::Cylinder;

// A shape: cube, convex facet set, rectangular prism or z-axis cylinder.
// Only the field group of the current kind is meaningful. The point test
// and the side distances use center + offset; volumes, random points and
// facet orientation use center alone.
class SideSet {
public:
    static constexpr std::size_t kReservedSides = 600;

    ShapeKind kind = kSidesBox;
    NumberedPt center;
    double sideLen = 0;         // kCubeBox
    Point3DFloat dimensions;    // kRPBox: edge lengths along x, y, z
    double ht = 0;              // kCylBox
    double rad = 0;             // kCylBox
    std::unique_ptr<SideSet> inscribedBox;  // quick accept / fitted primitive copy
    std::unique_ptr<SideSet> exscribedBox;  // quick reject and sampling cube
    Point3DFloat offset;
    std::vector<Side> sides;    // kSidesBox

    SideSet();
    // Deep copies, companions included.
    SideSet(const SideSet& source);
    SideSet& operator=(const SideSet& source);
    ~SideSet();
    void Copy(const SideSet& source);

    void SetDimensions(double x, double y, double z) { dimensions = {x, y, z}; }
    void SetDimensions(const Point3DFloat& d) { dimensions = d; }
    // Cylinder: radius first, then height.
    void SetDimensions(double r, double h) {
        rad = r;
        ht = h;
    }
    Point3DFloat GetSideLenPt() const { return dimensions; }

    double AspectRatio() const;
    double Volume() const;
    static double TetrahedronVolume(const Point3DFloat& a, const Point3DFloat& b,
                                    const Point3DFloat& c, const Point3DFloat& d);
    // This shape alone (companions ignored). margin is an angle (radians)
    // used by sides boxes only: positive stricter, negative more tolerant.
    bool RawPointInBox(const Point3DFloat& p, double margin) const;
    // A random point inside the shape, drawn from rng (x, then y, then z).
    // With a model (cube and RP box only) points are accepted with the
    // product of the three axes' probabilities.
    Point3DFloat RandPtInPrimitive(Rand48& rng, const nuclProbType* model = nullptr) const;
    static double Calc1Probability(const nuclProb1D& axis, double u);
    int NumPointsInBox(const CrystalArray& xls) const;
    bool AllPointsInBox(const CrystalArray& xls) const;

    // Facet bookkeeping.
    std::size_t size() const { return sides.size(); }
    void PushSide(const Side& s) { sides.push_back(s); }
    void RemoveSide(std::size_t i);
    void UpdateSide(std::size_t i, const Side& s) { sides.at(i) = s; }
    Side* GetItemPtr(std::size_t i) { return &sides.at(i); }
    const Side* GetItemPtr(std::size_t i) const { return &sides.at(i); }
    Side& operator[](std::size_t i) { return sides.at(i); }
    const Side& operator[](std::size_t i) const { return sides.at(i); }
    // Winds the facet so that (pt2 - pt1) x (pt3 - pt1) points toward center.
    void AlignSide(Side& s) const;
    // kSidesBox only: every facet's inVect toward center; else throws ProgrammingError.
    void MakeAllInVects();
    // kSidesBox: p is exactly a vertex of some facet; false for other kinds.
    bool PointOnBox(const Point3DFloat& p) const;
    bool PointOnBox(const NumberedPt& p) const { return PointOnBox(p.point); }
    // Mean of the distinct facet vertices (identity by number).
    Point3DFloat CalcCtr() const;
};

// The low and high corner of the axis-aligned box around a shape.
void ShapeBox(const SideSet& shape, Point3DFloat& low, Point3DFloat& high);

}  // namespace korvale
