#include "crystals/BandGrid.h"

#include <algorithm>
#include <cmath>

namespace korvale {

void BandGrid::Build(const std::vector<Crystal>& xls, double cellSize) {
    grid_.Build(xls, cellSize);
    MakeBands();
}

void BandGrid::MakeBands() {
    const int nx = grid_.n_[0], ny = grid_.n_[1], nz = grid_.n_[2];
    const std::int32_t* const start = grid_.start_.data();
    bandStart_.resize(static_cast<std::size_t>(nx) * ny * (nz + 1));
    // The sizes, from the running counts of the (up to) three columns, then
    // the copies, column by column.
    std::size_t total = 0;
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y) {
            const std::size_t base = (static_cast<std::size_t>(x) * ny + y) * (nz + 1);
            const std::size_t lo = (static_cast<std::size_t>(x) * ny + std::max(y - 1, 0)) * nz;
            const std::size_t hi =
                (static_cast<std::size_t>(x) * ny + std::min(y + 1, ny - 1)) * nz;
            const std::size_t mid = lo + nz <= hi ? lo + nz : lo;
            const bool three = hi - lo == 2 * static_cast<std::size_t>(nz);
            const bool two = hi != lo;
            for (int z = 0; z <= nz; ++z) {
                std::size_t n = static_cast<std::size_t>(start[lo + z] - start[lo]);
                if (two) n += static_cast<std::size_t>(start[hi + z] - start[hi]);
                if (three) n += static_cast<std::size_t>(start[mid + z] - start[mid]);
                bandStart_[base + z] = total + n;
            }
            total = bandStart_[base + nz];
        }
    bandPos_.resize(total);
    bandIndex_.resize(total);
    const Point3DFloat* const itemPos = grid_.itemPos_.data();
    const std::int32_t* const items = grid_.items_.data();
    Point3DFloat* const pos = bandPos_.data();
    std::int32_t* const ids = bandIndex_.data();
    std::size_t t = 0;
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y) {
            const std::size_t lo = (static_cast<std::size_t>(x) * ny + std::max(y - 1, 0)) * nz;
            const std::size_t hi =
                (static_cast<std::size_t>(x) * ny + std::min(y + 1, ny - 1)) * nz;
            for (int z = 0; z < nz; ++z)
                for (std::size_t col = lo; col <= hi; col += nz)
                    for (auto k = static_cast<std::size_t>(start[col + z]);
                         k < static_cast<std::size_t>(start[col + z + 1]); ++k, ++t) {
                        pos[t] = itemPos[k];
                        ids[t] = items[k];
                    }
        }
}

double BandGrid::NearestSquared(const Point3DFloat& p, std::int32_t skip,
                                std::int32_t& index) const {
    // The smallest (distance, index) pair of the block, without branches on
    // the comparisons (which crystal wins is hard to foresee).
    double best = INFINITY;
    std::int32_t found = -1;
    const double reach = VisitBlock(p, [&](std::int32_t i, const Point3DFloat& c) {
        const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        // Not a number for the skipped crystal: it fails every comparison.
        const double dsq = i != skip ? dx * dx + dy * dy + dz * dz : NAN;
        const bool take = (dsq < best) | ((dsq == best) & (i < found));
        found ^= (found ^ i) & -static_cast<std::int32_t>(take);
        best = dsq < best ? dsq : best;
    });
    if (reach > best) {
        index = found;
        return best;
    }
    return grid_.NearestSquared(p, skip, index);
}

std::size_t BandGrid::CountWithin(const Point3DFloat& p, double w, double limit) const {
    std::size_t n = 0;
    auto tally = [&](std::int32_t, const Point3DFloat& q) {
        const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        n += static_cast<std::size_t>(dx * dx + dy * dy + dz * dz <= limit);
    };
    if (!VisitCubeInBlock(p, w, tally)) grid_.VisitCube(p, w, tally, true);
    return n;
}

}  // namespace korvale
