#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/CellGrid.h"
#include "crystals/Crystal.h"

namespace korvale {

// A cell grid laid out for the queries that read the block of 3 x 3 x 3
// cells around a point, the many small queries of the Monte Carlo tests.
// Every column of cells (x, y) also holds, cell by cell along z, copies of
// the centres of its neighbouring columns (x, y - 1) and (x, y + 1), so such
// a block is three runs of memory instead of nine (three times the memory
// of the grid's own lists). The answers are those of the grid (and of a scan
// over every crystal); queries the block does not settle go to the grid.
class BandGrid {
  public:
    // A snapshot of the centres of every crystal, or only of those for which
    // keep(index) is true, with cells of about `cellSize` (see
    // CellGrid::Build).
    void Build(const std::vector<Crystal>& xls, double cellSize);
    template <class Keep>
    void Build(const std::vector<Crystal>& xls, double cellSize, Keep keep) {
        grid_.Build(xls, cellSize, keep);
        MakeBands();
    }

    const CellGrid& Grid() const { return grid_; }

    // Calls f(index, centre) for the crystals of the block of cells around p
    // and returns true when that block holds every cell that meets the cube
    // of half-width w around p (a superset of CellGrid::VisitCube's cells);
    // otherwise visits nothing and returns false.
    template <class F>
    bool VisitCubeInBlock(const Point3DFloat& p, double w, F&& f) const;

    // Calls f(index, centre) for the crystals of the block of cells around p
    // and returns a squared distance that every crystal outside the block
    // lies beyond (less rounding; infinite when the block is the whole
    // grid). Returns 0 without visiting anything when p is not finite or the
    // grid is one cell: searches that need more go on through Grid().
    template <class F>
    double VisitBlock(const Point3DFloat& p, F&& f) const;
    // The same, handing over the block's runs whole: run(centres, indices,
    // count) for each.
    template <class Run>
    double VisitBlockRuns(const Point3DFloat& p, Run&& run) const;

    // CellGrid::NearestSquared.
    double NearestSquared(const Point3DFloat& p, std::int32_t skip, std::int32_t& index) const;
    // The same for a search that only needs a nearest centre within
    // sqrt(limitSq()) of p: limitSq is asked (once) only when the block
    // around p does not settle the answer, and the answer is exact when it is
    // at most limitSq(), above it otherwise (so a point far from every
    // centre costs no ring search out to them).
    double NearestSquaredWithin(const Point3DFloat& p, std::int32_t skip, std::int32_t& index,
                                const std::function<double()>& limitSq) const;

    // The number of crystals whose squared centre distance from p
    // (dx² + dy² + dz², summed in that order) is at most `limit`, where no
    // centre farther than w from p counts (w at least the root of limit).
    std::size_t CountWithin(const Point3DFloat& p, double w, double limit) const;

  private:
    // The cell of p in the block's terms; false when the grid cannot say
    // (one cell for everything, or p not finite).
    bool CellOfPoint(const Point3DFloat& p, int c[3]) const;
    void MakeBands();
    template <class Limit>
    double NearestSquaredUpTo(const Point3DFloat& p, std::int32_t skip, std::int32_t& index,
                              Limit&& limitSq) const;
    // Calls run(first, last) for the three runs of band entries that hold
    // the block around cell c (fewer at the grid's border).
    template <class Run>
    void BlockRuns(const int c[3], Run&& run) const;
    // The squared distance from p (in cell c) to the nearest face of the
    // block inside the grid, less rounding.
    double BlockReachSquared(const Point3DFloat& p, const int c[3]) const;

    CellGrid grid_;
    // Per column (x, y), n_z + 1 entries: where each cell's part of the band
    // starts, and its end.
    std::vector<std::size_t> bandStart_;
    std::vector<Point3DFloat> bandPos_;
    std::vector<std::int32_t> bandIndex_;
};

inline bool BandGrid::CellOfPoint(const Point3DFloat& p, int c[3]) const {
    if (grid_.flat_ || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return false;
    c[0] = grid_.AxisInline(p.x, grid_.origin_.x, grid_.n_[0]);
    c[1] = grid_.AxisInline(p.y, grid_.origin_.y, grid_.n_[1]);
    c[2] = grid_.AxisInline(p.z, grid_.origin_.z, grid_.n_[2]);
    return true;
}

inline double BandGrid::BlockReachSquared(const Point3DFloat& p, const int c[3]) const {
    // A face on the grid's border has nothing beyond it.
    double reach = INFINITY;
    const double v[3] = {p.x, p.y, p.z};
    const double o[3] = {grid_.origin_.x, grid_.origin_.y, grid_.origin_.z};
    for (int a = 0; a < 3; ++a) {
        if (c[a] > 1) reach = std::min(reach, v[a] - (o[a] + (c[a] - 1) * grid_.cell_));
        if (c[a] + 1 < grid_.n_[a] - 1)
            reach = std::min(reach, o[a] + (c[a] + 2) * grid_.cell_ - v[a]);
    }
    reach -= 1e-9 * (grid_.cell_ + grid_.scale_);
    return reach > 0 ? reach * reach : 0;
}

template <class Run>
void BandGrid::BlockRuns(const int c[3], Run&& run) const {
    const int nx = grid_.n_[0], ny = grid_.n_[1], nz = grid_.n_[2];
    const auto z0 = static_cast<std::size_t>(std::max(c[2] - 1, 0));
    const auto z1 = static_cast<std::size_t>(std::min(c[2] + 1, nz - 1));
    for (int x = std::max(c[0] - 1, 0); x <= std::min(c[0] + 1, nx - 1); ++x) {
        const std::size_t base = (static_cast<std::size_t>(x) * ny + c[1]) * (nz + 1);
        run(bandStart_[base + z0], bandStart_[base + z1 + 1]);
    }
}

template <class Run>
double BandGrid::VisitBlockRuns(const Point3DFloat& p, Run&& run) const {
    int c[3];
    if (!CellOfPoint(p, c)) return 0;
    const Point3DFloat* const pos = bandPos_.data();
    const std::int32_t* const ids = bandIndex_.data();
    BlockRuns(c, [&](std::size_t first, std::size_t last) {
        run(pos + first, ids + first, last - first);
    });
    return BlockReachSquared(p, c);
}

template <class F>
double BandGrid::VisitBlock(const Point3DFloat& p, F&& f) const {
    return VisitBlockRuns(p,
                          [&](const Point3DFloat* pos, const std::int32_t* ids, std::size_t count) {
                              for (std::size_t k = 0; k < count; ++k) f(ids[k], pos[k]);
                          });
}

template <class F>
bool BandGrid::VisitCubeInBlock(const Point3DFloat& p, double w, F&& f) const {
    // The cells of the cube as CellGrid::RangeOf finds them.
    int c[3];
    if (!CellOfPoint(p, c) || std::isnan(w)) return false;
    const double v[3] = {p.x, p.y, p.z};
    const double o[3] = {grid_.origin_.x, grid_.origin_.y, grid_.origin_.z};
    for (int a = 0; a < 3; ++a)
        if (grid_.AxisInline(v[a] - w, o[a], grid_.n_[a]) < c[a] - 1 ||
            grid_.AxisInline(v[a] + w, o[a], grid_.n_[a]) > c[a] + 1)
            return false;
    const Point3DFloat* const pos = bandPos_.data();
    const std::int32_t* const ids = bandIndex_.data();
    BlockRuns(c, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) f(ids[k], pos[k]);
    });
    return true;
}

}  // namespace korvale
