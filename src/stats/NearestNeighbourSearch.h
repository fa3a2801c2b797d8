#pragma once
#include <cmath>
#include <cstdint>

#include "core/Point3DFloat.h"
#include "crystals/BandGrid.h"

namespace korvale {

// One crystal's neighbour search under way: the nearest candidate so far
// (the smallest squared centre distance, ties to the lower index) and the
// smallest gap between the spheres so far. Neither depends on the order in
// which the candidates come.
struct NeighbourSearch {
    double best = INFINITY, gap = INFINITY;
    std::int32_t nearest = -1;

    // Takes candidate j (centre c, radius rj) for the crystal at p of radius
    // ri whose border lies `border` away. The gap needs the root only when it
    // can be the smallest (gap or border), so most candidates skip it.
    void Consider(const Point3DFloat& p, double ri, double border, std::int32_t j,
                  const Point3DFloat& c, double rj) {
        const double dx = c.x - p.x;
        const double dy = c.y - p.y;
        const double dz = c.z - p.z;
        const double dsq = dx * dx + dy * dy + dz * dz;
        // Without branches: which crystal is nearest is hard to foresee.
        const bool closer = (dsq < best) | ((dsq == best) & (j < nearest));
        nearest ^= (nearest ^ j) & -static_cast<std::int32_t>(closer);
        best = dsq < best ? dsq : best;
        const double reach = (gap < border ? gap : border) + ri + rj;
        if (!(reach > 0 && dsq > reach * reach * (1 + 1e-9) + 1e-300)) {
            const double g = std::sqrt(dsq) - ri - rj;
            if (g < gap) gap = g;
        }
    }
};

// Takes every candidate of the block (of a BandGrid built with radii) but
// `self` into the search, four at a time where the processor allows (each
// lane with Consider's operations; the roots of all, which leaves the
// smallest gap the same).
void ConsiderBlock(NeighbourSearch& search, const BandGrid::Copies& copies,
                   const BandGrid::Block& block, const Point3DFloat& p, double ri, double border,
                   std::int32_t self);

}  // namespace korvale
