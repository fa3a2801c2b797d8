// Wireframes of the shapes a sample region can have. Pure geometry, so the
// 3-D view's scene can be checked without a graphics context.
#include "shell/results/RegionOutline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace korvale {

namespace {

constexpr double kPi = 3.141592653589793;

// A closed ring of straight pieces around c, in the plane perpendicular to axis (0 = x, 1 = y, 2 =
// z). With 4 segments the points lie at 0, 90, 180 and 270 degrees, and the last piece returns to
// the start up to rounding.
std::vector<OutlineSegment> Circle(const Point3DFloat& c, double r, int axis, int segments) {
    std::vector<OutlineSegment> out;
    auto at = [&](int i) {
        const double t = 2 * kPi * i / segments;
        const double u = r * std::cos(t), v = r * std::sin(t);
        if (axis == 2) return Point3DFloat{c.x + u, c.y + v, c.z};
        if (axis == 1) return Point3DFloat{c.x + u, c.y, c.z + v};
        return Point3DFloat{c.x, c.y + u, c.z + v};
    };
    for (int i = 0; i < segments; ++i) out.push_back({at(i), at(i + 1)});
    return out;
}

Point3DFloat Sub(const Point3DFloat& a, const Point3DFloat& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Cross product of two facet sides, scaled to length 1 so that FacetOutline can compare directions
// regardless of facet size. A facet without area keeps the zero vector instead of dividing by
// zero.
Point3DFloat UnitNormal(const HullExportContents::Facet& f) {
    const Point3DFloat u = Sub(f.corners[1], f.corners[0]), v = Sub(f.corners[2], f.corners[0]);
    Point3DFloat n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    return n;
}

}  // namespace

std::vector<OutlineSegment> PrismOutline(const Point3DFloat& lo, const Point3DFloat& hi) {
    // Each bit of i picks the low or high side of one axis: 5 is binary 101, so high x, low y,
    // high z.
    auto corner = [&](int i) {
        return Point3DFloat{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    std::vector<OutlineSegment> out;
    // Edges join corners that differ in one bit, and starting only where that bit is clear yields
    // each edge once. Corner 1 gives 1-3 and 1-5; corner 7 gives none.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) out.push_back({corner(i), corner(i | bit)});
    return out;
}

std::vector<OutlineSegment> CylinderOutline(const Point3DFloat& c, double r, double h,
                                            int segments) {
    const Point3DFloat bottom{c.x, c.y, c.z - h / 2}, top{c.x, c.y, c.z + h / 2};
    std::vector<OutlineSegment> out = Circle(bottom, r, 2, segments);
    std::vector<OutlineSegment> upper = Circle(top, r, 2, segments);
    out.insert(out.end(), upper.begin(), upper.end());
    // Side lines at 0, 90, 180 and 270 degrees, joining the two circles.
    for (int k = 0; k < 4; ++k) {
        const double t = kPi / 2 * k;
        const double x = c.x + r * std::cos(t), y = c.y + r * std::sin(t);
        out.push_back({{x, y, bottom.z}, {x, y, top.z}});
    }
    return out;
}

std::vector<OutlineSegment> FacetOutline(const std::vector<HullExportContents::Facet>& facets) {
    // Edges are keyed by their two corners in a fixed order; the export
    // writes every corner with the same six decimals, so shared corners match.
    using Key = std::tuple<double, double, double, double, double, double>;
    struct Seen {
        OutlineSegment segment;
        std::vector<Point3DFloat> normals;
    };
    std::map<Key, Seen> edges;
    // Remembers the order in which edges first appear, so the output follows the facets rather
    // than the map's sorting by coordinates.
    std::vector<Key> order;
    for (const auto& f : facets) {
        const Point3DFloat n = UnitNormal(f);
        for (int k = 0; k < 3; ++k) {
            Point3DFloat a = f.corners[k], b = f.corners[(k + 1) % 3];
            // Neighbouring facets may run along a shared edge in opposite directions; putting the
            // smaller corner first gives both the same key.
            if (std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z)) std::swap(a, b);
            const Key key{a.x, a.y, a.z, b.x, b.y, b.z};
            auto [it, fresh] = edges.try_emplace(key, Seen{{a, b}, {}});
            it->second.normals.push_back(n);
            if (fresh) order.push_back(key);
        }
    }
    std::vector<OutlineSegment> out;
    for (const Key& key : order) {
        const Seen& e = edges.at(key);
        // Only an edge with exactly two facets can be a diagonal to drop. An edge on an open
        // border, with one facet, is kept.
        if (e.normals.size() == 2) {
            const Point3DFloat &m = e.normals[0], &n = e.normals[1];
            // For unit normals this is the sine of the angle between them. Two halves of a cube's
            // top, both (0, 0, 1), give 0 and lose their diagonal; top and side, (0, 0, 1) and (1,
            // 0, 0), give 1 and keep their edge. Opposite normals also give 0, so the winding of
            // the facets does not matter.
            const double cross =
                std::hypot(m.y * n.z - m.z * n.y, m.z * n.x - m.x * n.z, m.x * n.y - m.y * n.x);
            if (cross < 1e-6) continue;  // a diagonal inside one flat face
        }
        out.push_back(e.segment);
    }
    return out;
}

std::vector<OutlineSegment> SphereOutline(const Point3DFloat& c, double r, int segments) {
    std::vector<OutlineSegment> out;
    // One ring per axis, so the default of 32 segments makes 96 pieces for a sphere.
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<OutlineSegment> ring = Circle(c, r, axis, segments);
        out.insert(out.end(), ring.begin(), ring.end());
    }
    return out;
}

}  // namespace korvale
