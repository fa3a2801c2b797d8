#pragma once
#include "core/NumberedPt.h"
#include "core/Point3DFloat.h"

namespace korvale {

// One triangular facet of a shape, with the unit normal of its plane that
// points into the shape. The three edge marks are scratch state of the hull
// builder (which edges a visible facet shares with another visible facet).
class Side {
  public:
    NumberedPt pt1, pt2, pt3;
    bool shared23 = false;  // edge pt2-pt3 (opposite pt1)
    bool shared13 = false;  // edge pt1-pt3 (opposite pt2)
    bool shared12 = false;  // edge pt1-pt2 (opposite pt3)
    Point3DFloat inVect;

    Side() = default;
    Side(const NumberedPt& a, const NumberedPt& b, const NumberedPt& c) : pt1(a), pt2(b), pt3(c) {}
    Side(const Side&) = default;
    Side& operator=(const Side&) = default;
    virtual ~Side() = default;

    // Half the length of (pt2 - pt1) x (pt3 - pt1).
    double Area() const;
    // p lies strictly on the outer side of the facet's plane (the angle
    // between inVect and p - pt1 exceeds pi/2); false when p is pt1.
    bool IsWithout(const Point3DFloat& p) const;
    bool IsWithout(const NumberedPt& p) const { return IsWithout(p.point); }
    // Unit normal of the plane pointing away from p (a point in the plane
    // gets (pt3 - pt1) x (pt2 - pt1) itself).
    Point3DFloat AwayVect(const Point3DFloat& p) const;
    // inVect := the unit normal pointing toward p's side.
    void MakeInVect(const Point3DFloat& p);
    void MakeInVect(const NumberedPt& p) { MakeInVect(p.point); }
    // p equals one of the vertices exactly (coordinates, not numbers).
    bool PointOnSide(const Point3DFloat& p) const;
    bool PointOnSide(const NumberedPt& p) const { return PointOnSide(p.point); }
};

}  // namespace korvale
