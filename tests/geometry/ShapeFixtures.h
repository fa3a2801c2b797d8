#pragma once
// Shapes built by hand for the geometry tests: convex facet sets whose
// facets are wound and oriented like the hull builder's, so the tests do not
// depend on the hull itself.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "crystals/CrystalArray.h"
#include "geometry/SideSet.h"

namespace korvale::testing {

// Appends the facet (a, b, c) to the set, wound and oriented toward its
// centre.
inline void AddFacet(SideSet& set, const NumberedPt& a, const NumberedPt& b, const NumberedPt& c) {
    Side s(a, b, c);
    set.AlignSide(s);
    s.MakeInVect(set.center.point);
    set.PushSide(s);
}

// The axis-aligned box [lo, hi] as twelve triangles; the corners are
// numbered 0..7 (bit 0: x high, bit 1: y high, bit 2: z high).
inline void MakeBoxFacets(SideSet& set, const Point3DFloat& lo, const Point3DFloat& hi) {
    set.become<FacetSet>();
    set.sides().clear();
    set.center = (lo + hi) / 2;
    NumberedPt v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = NumberedPt({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z},
                          static_cast<std::int16_t>(i));
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        AddFacet(set, v[q[0]], v[q[1]], v[q[2]]);
        AddFacet(set, v[q[0]], v[q[2]], v[q[3]]);
    }
}

// The octahedron |x - c.x| + |y - c.y| + |z - c.z| <= r.
inline void MakeOctahedronFacets(SideSet& set, const Point3DFloat& c, double r) {
    set.become<FacetSet>();
    set.sides().clear();
    set.center = c;
    NumberedPt px(c + Point3DFloat(r, 0, 0), 0), nx(c + Point3DFloat(-r, 0, 0), 1);
    NumberedPt py(c + Point3DFloat(0, r, 0), 2), ny(c + Point3DFloat(0, -r, 0), 3);
    NumberedPt pz(c + Point3DFloat(0, 0, r), 4), nz(c + Point3DFloat(0, 0, -r), 5);
    for (const NumberedPt* zz : {&pz, &nz})
        for (const NumberedPt* xx : {&px, &nx})
            for (const NumberedPt* yy : {&py, &ny}) AddFacet(set, *zz, *xx, *yy);
}

// The tetrahedron with corners (0,0,0), (1,0,0), (0,1,0), (0,0,1).
inline void MakeUnitTetrahedron(SideSet& set) {
    set.become<FacetSet>();
    set.sides().clear();
    set.center = Point3DFloat(0.25, 0.25, 0.25);
    NumberedPt o({0, 0, 0}, 0), a({1, 0, 0}, 1), b({0, 1, 0}, 2), c({0, 0, 1}, 3);
    AddFacet(set, o, a, b);
    AddFacet(set, o, a, c);
    AddFacet(set, o, b, c);
    AddFacet(set, a, b, c);
}

inline Crystal MakeCrystal(double x, double y, double z, double r = 0.1) {
    Crystal xl;
    xl.center = {x, y, z};
    xl.r = r;
    return xl;
}

inline void FillCrystals(CrystalArray& a, const std::vector<Point3DFloat>& centres) {
    for (const Point3DFloat& p : centres) a.PushXl(MakeCrystal(p.x, p.y, p.z));
    a.RebuildList();
}

}  // namespace korvale::testing
