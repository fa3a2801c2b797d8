#pragma once
// Checks of a facet set that do not use the shape's own operations: point
// sides from plain dot products, the volume by the divergence theorem, edge
// counting for a closed surface, and the hull's vertices by brute force.
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "geometry/SideSet.h"

namespace korvale::testing {

inline double DotOf(const Point3DFloat& a, const Point3DFloat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Signed distance of p from the facet's plane, positive on the inner side
// (the side its in-vector points to).
inline double InnerDistance(const Side& s, const Point3DFloat& p) {
    return DotOf(s.inVect, p - s.pt1.point);
}

// How far the point lies outside the facet set (0 when inside every facet).
inline double WorstOutside(const SideSet& set, const Point3DFloat& p) {
    double worst = 0;
    for (const Side& s : set.sides()) worst = std::fmax(worst, -InnerDistance(s, p));
    return worst;
}

// The enclosed volume, summed about the origin with each facet's outward
// normal taken from its in-vector.
inline double DivergenceVolume(const SideSet& set) {
    double v = 0;
    for (const Side& s : set.sides()) {
        Point3DFloat n = (s.pt2.point - s.pt1.point) % (s.pt3.point - s.pt1.point);
        if (DotOf(n, s.inVect) > 0) n = -n;  // make it point outward
        v += DotOf(s.pt1.point, n) / 6;
    }
    return v;
}

// Every edge (by vertex numbers) belongs to exactly two facets.
inline bool IsClosedSurface(const SideSet& set) {
    std::map<std::pair<int, int>, int> edges;
    auto add = [&](const NumberedPt& a, const NumberedPt& b) {
        int u = a.number, w = b.number;
        if (u > w) std::swap(u, w);
        ++edges[{u, w}];
    };
    for (const Side& s : set.sides()) {
        add(s.pt1, s.pt2);
        add(s.pt2, s.pt3);
        add(s.pt1, s.pt3);
    }
    for (const auto& e : edges)
        if (e.second != 2) return false;
    return !edges.empty();
}

inline std::set<int> FacetVertexNumbers(const SideSet& set) {
    std::set<int> out;
    for (const Side& s : set.sides())
        for (const NumberedPt* v : {&s.pt1, &s.pt2, &s.pt3}) out.insert(v->number);
    return out;
}

// Indices of the points that are corners of their convex hull: members of
// some triple whose plane has every other point strictly on one side
// (points in general position).
inline std::set<int> BruteForceHullVertices(const std::vector<Point3DFloat>& pts) {
    std::set<int> out;
    const int n = static_cast<int>(pts.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                Point3DFloat nrm = (pts[j] - pts[i]) % (pts[k] - pts[i]);
                int above = 0, below = 0;
                for (int m = 0; m < n && !(above && below); ++m) {
                    if (m == i || m == j || m == k) continue;
                    double d = DotOf(nrm, pts[m] - pts[i]);
                    if (d > 0) ++above;
                    if (d < 0) ++below;
                }
                if (!(above && below)) out.insert({i, j, k});
            }
    return out;
}

inline std::vector<Point3DFloat> RandomPoints(unsigned seed, int n, const Point3DFloat& lo,
                                              const Point3DFloat& hi) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Point3DFloat> out;
    for (int i = 0; i < n; ++i)
        out.push_back({lo.x + (hi.x - lo.x) * u(gen), lo.y + (hi.y - lo.y) * u(gen),
                       lo.z + (hi.z - lo.z) * u(gen)});
    return out;
}

}  // namespace korvale::testing
