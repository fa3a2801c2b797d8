#include "geometry/Side.h"

#include <cmath>

#include "core/NumericHelpers.h"

namespace korvale {

namespace {
double Length(const Point3DFloat& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
}  // namespace

double Side::Area() const {
    return 0.5 * Length((pt2.point - pt1.point) % (pt3.point - pt1.point));
}

bool Side::IsWithout(const Point3DFloat& p) const {
    // An undefined angle (p at pt1, or a degenerate normal) is NaN and fails
    // the comparison, so such a point never counts as outside.
    return inVect.Angle(p - pt1.point) > kPi / 2;
}

Point3DFloat Side::AwayVect(const Point3DFloat& p) const {
    Point3DFloat n = (pt3.point - pt1.point) % (pt2.point - pt1.point);
    double a = (p - pt1.point).Angle(n);
    if (!(2 * a < kPi)) return n.Unit();  // also when a is undefined
    return -n.Unit();
}

void Side::MakeInVect(const Point3DFloat& p) { inVect = -AwayVect(p); }

bool Side::PointOnSide(const Point3DFloat& p) const {
    auto same = [&](const Point3DFloat& v) { return v.x == p.x && v.y == p.y && v.z == p.z; };
    return same(pt1.point) || same(pt2.point) || same(pt3.point);
}

}  // namespace korvale
