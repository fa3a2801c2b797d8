#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"
#include "core/Rand48.h"
#include "crystals/Crystal.h"

namespace korvale::fixtures {

// n crystal centres drawn evenly in the cube [0, side)^3, with centre `twin`
// moved onto centre `of`, so that the grids' tie rule has something to decide.
inline std::vector<Crystal> TwinnedCloud(int n, double side, std::int32_t seed, std::size_t twin,
                                         std::size_t of) {
    Rand48 rng(seed);
    std::vector<Crystal> xls(static_cast<std::size_t>(n));
    for (Crystal& c : xls) c.center = {side * rng.Next(), side * rng.Next(), side * rng.Next()};
    xls[twin].center = xls[of].center;
    return xls;
}

// dx² + dy² + dz², summed in the order the grids sum it.
inline double DistSquared(const Point3DFloat& a, const Point3DFloat& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace korvale::fixtures
