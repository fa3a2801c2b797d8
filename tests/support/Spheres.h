#pragma once
#include <cstdint>

#include "core/Point3DFloat.h"
#include "crystals/Crystal.h"

namespace korvale::testing {

// π written out, so that expected volumes do not lean on the code's constant.
inline constexpr double kPiT = 3.141592653589793;

inline double Sphere(double r) { return 4.0 / 3.0 * kPiT * r * r * r; }

// A crystal of radius r centred at (x, y, z).
inline Crystal Xl(double x, double y, double z, double r) {
    Crystal c;
    c.center = {x, y, z};
    c.r = r;
    return c;
}

// A crystal as the measuring stages leave it: cut and whole volumes, side
// flags, number, nearest neighbour with its distance and the edge-to-edge gap.
inline Crystal MeasuredXl(const Point3DFloat& c, double r, double vact, double vext, std::int16_t s,
                          std::int32_t id, std::int16_t near, double dist, double e2e) {
    Crystal xl = Xl(c.x, c.y, c.z, r);
    xl.vact = vact;
    xl.vext = vext;
    xl.s = s;
    xl.id = id;
    xl.near = near;
    xl.dist = dist;
    xl.edgeToEdge = e2e;
    return xl;
}

}  // namespace korvale::testing
