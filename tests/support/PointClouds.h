#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/Point3DFloat.h"
#include "core/Rand48.h"
#include "crystals/Crystal.h"
#include "crystals/CrystalArray.h"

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

// `count` crystals of radius 0.05 to 0.15 with centres drawn evenly in
// [0.1, 2.9]^3, the inside of a 3 cm cube, from std::mt19937(seed); the
// array's sorted list rebuilt.
inline void AddCubeCrystals(CrystalArray& xls, int count, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.1, 2.9), ur(0.05, 0.15);
    for (int i = 0; i < count; ++i) {
        Crystal xl;
        xl.center = {u(gen), u(gen), u(gen)};
        xl.r = ur(gen);
        xls.PushXl(xl);
    }
    xls.RebuildList();
}

// dx² + dy² + dz², summed in the order the grids sum it.
inline double DistSquared(const Point3DFloat& a, const Point3DFloat& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace korvale::fixtures
