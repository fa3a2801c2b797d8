#pragma once
#include <variant>
#include <vector>

#include "core/Point3DFloat.h"
#include "geometry/Side.h"

namespace korvale {

// The four kinds of shape and the size data of each. The centre and the
// offset are common to every kind and live in SideSet.

// Axis-aligned cube (the cube box).
struct Cube {
    static constexpr const char* kName = "cube";
    double sideLen = 0;
};

// Convex polyhedron bounded by triangular facets (the sides box); its
// centre must lie inside it.
struct FacetSet {
    static constexpr const char* kName = "facet set";
    std::vector<Side> sides;
};

// Axis-aligned rectangular prism (the RP box).
struct RectPrism {
    static constexpr const char* kName = "rectangular prism";
    Point3DFloat dimensions;  // edge lengths along x, y, z
};

// Cylinder with its axis along z (the cylinder box).
struct Cylinder {
    static constexpr const char* kName = "cylinder";
    double rad = 0;
    double ht = 0;
};

// A closed set: std::visit with one overload per kind fails to compile when
// a kind is missing or added.
using ShapeData = std::variant<Cube, FacetSet, RectPrism, Cylinder>;

// One visitor from a lambda per kind. Give every lambda the exact kind as its
// parameter type (never `auto`), so that a missing kind is a compile error.
template <class... F>
struct PerKind : F... {
    using F::operator()...;
};
template <class... F>
PerKind(F...) -> PerKind<F...>;

}  // namespace korvale
