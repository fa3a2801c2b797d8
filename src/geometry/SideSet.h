#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "core/NumberedPt.h"
#include "core/Point3DFloat.h"
#include "core/Rand48.h"
#include "crystals/Crystal.h"
#include "geometry/Shapes.h"
#include "geometry/Side.h"

namespace korvale {

class CrystalArray;

// A shape: cube, convex facet set, rectangular prism or z-axis cylinder
// (geometry/Shapes.h), with a centre and an offset common to every kind. The
// point test and the side distances use center + offset; volumes, random
// points and facet orientation use center alone. The size data of a kind is
// reached only through is/as/become or a visitor with one overload per kind,
// so no code can read the fields of a kind the shape is not.
class SideSet {
  public:
    static constexpr std::size_t kReservedSides = 600;

    NumberedPt center;
    std::unique_ptr<SideSet> inscribedBox;  // quick accept / fitted primitive copy
    std::unique_ptr<SideSet> exscribedBox;  // quick reject and sampling cube
    Point3DFloat offset;

    // A facet set without facets, room reserved for kReservedSides.
    SideSet();
    // Deep copies, companions included.
    SideSet(const SideSet& source);
    SideSet& operator=(const SideSet& source);
    ~SideSet();
    void Copy(const SideSet& source);

    template <class K>
    bool is() const {
        return std::holds_alternative<K>(shape_);
    }
    // The size data of kind K; a shape of another kind throws ProgrammingError.
    template <class K>
    K& as() {
        if (K* k = std::get_if<K>(&shape_)) return *k;
        ThrowWrongKind(K::kName);
    }
    template <class K>
    const K& as() const {
        if (const K* k = std::get_if<K>(&shape_)) return *k;
        ThrowWrongKind(K::kName);
    }
    // Makes the shape a K with nil size. A shape that is a K already keeps its
    // size data, so setting the kind a shape has changes nothing.
    template <class K>
    K& become() {
        if (K* k = std::get_if<K>(&shape_)) return *k;
        return shape_.template emplace<K>();
    }
    const ShapeData& shape() const { return shape_; }
    void SetShape(const ShapeData& s) { shape_ = s; }
    // Calls the visitor's overload for the shape's kind (see PerKind).
    template <class V>
    decltype(auto) visit(V&& v) const {
        return std::visit(std::forward<V>(v), shape_);
    }
    template <class V>
    decltype(auto) visit(V&& v) {
        return std::visit(std::forward<V>(v), shape_);
    }

    // RP box: the edge lengths.
    void SetDimensions(double x, double y, double z) { as<RectPrism>().dimensions = {x, y, z}; }
    void SetDimensions(const Point3DFloat& d) { as<RectPrism>().dimensions = d; }
    // Cylinder: radius first, then height.
    void SetDimensions(double r, double h) {
        Cylinder& cyl = as<Cylinder>();
        cyl.rad = r;
        cyl.ht = h;
    }
    // RP box: the edge lengths as a point.
    Point3DFloat GetSideLenPt() const { return as<RectPrism>().dimensions; }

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

    // Facet bookkeeping (facet sets only).
    std::vector<Side>& sides() { return as<FacetSet>().sides; }
    const std::vector<Side>& sides() const { return as<FacetSet>().sides; }
    std::size_t size() const { return sides().size(); }
    void PushSide(const Side& s) { sides().push_back(s); }
    void RemoveSide(std::size_t i);
    void UpdateSide(std::size_t i, const Side& s) { sides().at(i) = s; }
    Side* GetItemPtr(std::size_t i) { return &sides().at(i); }
    const Side* GetItemPtr(std::size_t i) const { return &sides().at(i); }
    Side& operator[](std::size_t i) { return sides().at(i); }
    const Side& operator[](std::size_t i) const { return sides().at(i); }
    // Winds the facet so that (pt2 - pt1) x (pt3 - pt1) points toward center.
    void AlignSide(Side& s) const;
    // Facet sets only: every facet's inVect toward center; else throws ProgrammingError.
    void MakeAllInVects();
    // Facet set: p is exactly a vertex of some facet; false for other kinds.
    bool PointOnBox(const Point3DFloat& p) const;
    bool PointOnBox(const NumberedPt& p) const { return PointOnBox(p.point); }
    // Mean of the distinct facet vertices (identity by number).
    Point3DFloat CalcCtr() const;

  private:
    [[noreturn]] static void ThrowWrongKind(const char* wanted);

    ShapeData shape_ = FacetSet{};
};

// The low and high corner of the axis-aligned box around a shape.
void ShapeBox(const SideSet& shape, Point3DFloat& low, Point3DFloat& high);

}  // namespace korvale
