#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"
#include "core/WideVectors.h"
#include "crystals/CellGrid.h"
#include "crystals/Crystal.h"
#if defined(KORVALE_AVX2_KERNELS)
#include <emmintrin.h>
#endif

namespace korvale {

// A cell grid laid out for the queries that read the block of 3 x 3 x 3
// cells around a point, the many small queries of the Monte Carlo tests.
// Every column of cells (x, y) also holds, cell by cell along z, copies of
// the centres of its neighbouring columns (x, y - 1) and (x, y + 1), so such
// a block is three runs of memory instead of nine (three times the memory
// of the grid's own lists). The copies keep the coordinates side by side
// (all x, all y, all z), so the queries compare four centres at a time. The
// answers are those of the grid (and of a scan over every crystal); queries
// the block does not settle go to the grid.
class BandGrid {
  public:
    // The copies side by side: centres, indices and, when the grid was
    // built with them, radii (null otherwise). Every array goes on for at
    // least kPad entries beyond the last copy, so a vector may be read across
    // the end of a run (the lanes beyond it are the caller's to leave out).
    struct Copies {
        const double *x, *y, *z, *r;
        const std::int32_t* ids;
    };
    // The block of cells around a point: its middle cell and the (up to)
    // three runs of copies [first, last) that hold it.
    struct Block {
        int cell[3];
        std::size_t first[3], last[3];
        int runs;
    };
    static constexpr std::size_t kPad = 3;
    // The most crystals of a grid worth keeping from one call to the next
    // (in a scratch shelf): for small patterns fresh room costs a share of
    // the time, while the room of large ones should not outlive the call.
    static constexpr std::size_t kKeptUpTo = 20000;

    // A snapshot of the centres of every crystal, or only of those for which
    // keep(index) is true, with cells of about `cellSize` (see
    // CellGrid::Build); with `radii`, their radii too (Copies::r).
    void Build(const std::vector<Crystal>& xls, double cellSize);
    template <class Keep>
    void Build(const std::vector<Crystal>& xls, double cellSize, Keep keep, bool radii = false) {
        grid_.Build(xls, cellSize, keep);
        MakeBands(radii ? &xls : nullptr);
    }

    const CellGrid& Grid() const { return grid_; }
    // Whether the copies are few enough to stay in a core's first-level
    // cache while queries come in any order (so that arranging the queries
    // by cell first does not pay; beyond that it does, as measured).
    bool InCache() const { return bandIndex_.size() * kEntryBytes <= kCacheBytes; }

    // Calls f(index, centre) for the crystals of the block of cells around p
    // and returns true when that block holds every cell that meets the cube
    // of half-width w around p (a superset of CellGrid::VisitCube's cells);
    // otherwise visits nothing and returns false.
    template <class F>
    bool VisitCubeInBlock(const Point3DFloat& p, double w, F&& f) const;

    Copies Entries() const {
        return Copies{bandX_.data(), bandY_.data(), bandZ_.data(),
                      bandR_.empty() ? nullptr : bandR_.data(), bandIndex_.data()};
    }
    // The block around p; false when the grid cannot say (p not finite, or
    // one cell for everything): searches then go on through Grid().
    bool BlockAround(const Point3DFloat& p, Block& block) const;
    // Whether every crystal outside the block around p lies farther from p
    // than the root of needSq (less rounding; a need that is not a number is
    // never met).
    bool Settles(const Point3DFloat& p, const Block& block, double needSq) const {
        return needSq < blockReachLow_ || BlockReachSquared(p, block.cell) > needSq;
    }

    // CellGrid::NearestSquared.
    double NearestSquared(const Point3DFloat& p, std::int32_t skip, std::int32_t& index) const;
    // The smallest squared centre distance from p (as NearestSquared finds
    // it, no crystal skipped) for a search that only needs it up to
    // limitSq(): limitSq is asked (once) only when the block around p does
    // not settle the answer, and the answer is exact when it is at most
    // limitSq(), above it otherwise (so a point far from every centre costs
    // no ring search out to them).
    template <class Limit>
    double NearestSquaredWithin(const Point3DFloat& p, Limit&& limitSq) const {
        double best = 0;
        if (BlockNearestSquared(p, best)) return best;
        std::int32_t index = -1;
        return grid_.NearestSquared(p, -1, index, limitSq());
    }

    // The number of crystals whose squared centre distance from p
    // (dx² + dy² + dz², summed in that order) is at most `limit`, where no
    // centre farther than w from p counts (w at least the root of limit).
    std::size_t CountWithin(const Point3DFloat& p, double w, double limit) const;

  private:
    static constexpr std::size_t kEntryBytes = 3 * sizeof(double) + sizeof(std::int32_t);
    static constexpr std::size_t kCacheBytes = std::size_t{32} << 10;
    // The cell of p in the block's terms; false when the grid cannot say
    // (one cell for everything, or p not finite).
    bool CellOfPoint(const Point3DFloat& p, int c[3]) const;
    // The copies of the crystals (their radii too when `xls` is given).
    void MakeBands(const std::vector<Crystal>* xls);
    // The smallest squared centre distance from p over the block around p's
    // cell, in `best`; true when every crystal outside the block lies
    // beyond it (the block settles the nearest centre).
    bool BlockNearestSquared(const Point3DFloat& p, double& best) const;
    // Whether the block around cell c holds every cell that meets the cube
    // of half-width w around p.
    bool CubeInBlock(const Point3DFloat& p, double w, const int c[3]) const;
    // The squared distance from p (in cell c) to the nearest face of the
    // block inside the grid, less rounding.
    double BlockReachSquared(const Point3DFloat& p, const int c[3]) const;
    // Cheaper bounds, set by MakeBands: every face of the block lies farther
    // than the root of blockReachLow_ from a point of its middle cell, and a
    // cube of half-width below cubeInBlockBelow_ around that point lies in
    // the block (both with room for the rounding of the cell computations).
    double blockReachLow_ = 0, cubeInBlockBelow_ = 0;
    // The grid's origin, its highest cell per axis (as a double) and its
    // inverse cell size, side by side for CellOfPoint.
    double origin_[3] = {0, 0, 0}, top_[3] = {0, 0, 0}, inv_ = 1;

    CellGrid grid_;
    // Per column (x, y), n_z + 1 entries: where each cell's part of the band
    // starts, and its end; two planes of columns more (never used) let a
    // block read three columns' runs wherever it lies.
    std::vector<std::size_t> bandStart_;
    // The copies, kPad entries longer than the bands.
    std::vector<double> bandX_, bandY_, bandZ_, bandR_;
    std::vector<std::int32_t> bandIndex_;
    // The grid's own entries side by side in its order, padded, from which
    // the copies are made four at a time.
    std::vector<double> itemX_, itemY_, itemZ_, itemR_;
    std::vector<std::int32_t> itemIndex_;
};

inline bool BandGrid::CellOfPoint(const Point3DFloat& p, int c[3]) const {
    // v - v is not a number exactly when v is not finite.
    if (grid_.flat_ || std::isnan((p.x - p.x) + (p.y - p.y) + (p.z - p.z))) return false;
#if defined(KORVALE_AVX2_KERNELS)
    // CellGrid::AxisInline two axes at a time (SSE2, always there on
    // x86-64): maxpd(f, 0) is its 0 for an f not above 0 and minpd(., top)
    // its top from top on; the rest is truncated as it truncates.
    const __m128d zero = _mm_setzero_pd(), inv = _mm_set1_pd(inv_);
    const __m128d fxy = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&p.x), _mm_loadu_pd(origin_)), inv);
    const __m128d fz = _mm_mul_sd(_mm_sub_sd(_mm_load_sd(&p.z), _mm_load_sd(origin_ + 2)), inv);
    const __m128i xy = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(fxy, zero), _mm_loadu_pd(top_)));
    c[0] = _mm_cvtsi128_si32(xy);
    c[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(xy, 1));
    c[2] = _mm_cvttsd_si32(_mm_min_sd(_mm_max_sd(fz, zero), _mm_load_sd(top_ + 2)));
#else
    c[0] = grid_.AxisInline(p.x, grid_.origin_.x, grid_.n_[0]);
    c[1] = grid_.AxisInline(p.y, grid_.origin_.y, grid_.n_[1]);
    c[2] = grid_.AxisInline(p.z, grid_.origin_.z, grid_.n_[2]);
#endif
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

inline bool BandGrid::BlockAround(const Point3DFloat& p, Block& block) const {
    int* const c = block.cell;
    if (!CellOfPoint(p, c)) return false;
    const int nx = grid_.n_[0], ny = grid_.n_[1], nz = grid_.n_[2];
    const auto z0 = static_cast<std::size_t>(std::max(c[2] - 1, 0));
    const auto z1 = static_cast<std::size_t>(std::min(c[2] + 1, nz - 1)) + 1;
    const int x0 = std::max(c[0] - 1, 0), x1 = std::min(c[0] + 1, nx - 1);
    const std::size_t column = static_cast<std::size_t>(ny) * (nz + 1);
    const std::size_t* start =
        bandStart_.data() + (static_cast<std::size_t>(x0) * ny + c[1]) * (nz + 1);
    block.runs = x1 - x0 + 1;
    // Always three columns (those beyond the runs are read, not used): no
    // branch on the number of runs.
    for (int k = 0; k < 3; ++k, start += column) {
        block.first[k] = start[z0];
        block.last[k] = start[z1];
    }
    return true;
}

inline bool BandGrid::CubeInBlock(const Point3DFloat& p, double w, const int c[3]) const {
    if (w < cubeInBlockBelow_) return true;
    // The cells of the cube as CellGrid::RangeOf finds them.
    if (std::isnan(w)) return false;
    const double v[3] = {p.x, p.y, p.z};
    const double o[3] = {grid_.origin_.x, grid_.origin_.y, grid_.origin_.z};
    for (int a = 0; a < 3; ++a)
        if (grid_.AxisInline(v[a] - w, o[a], grid_.n_[a]) < c[a] - 1 ||
            grid_.AxisInline(v[a] + w, o[a], grid_.n_[a]) > c[a] + 1)
            return false;
    return true;
}

template <class F>
bool BandGrid::VisitCubeInBlock(const Point3DFloat& p, double w, F&& f) const {
    Block block;
    if (!BlockAround(p, block) || !CubeInBlock(p, w, block.cell)) return false;
    for (int r = 0; r < block.runs; ++r)
        for (std::size_t k = block.first[r]; k < block.last[r]; ++k)
            f(bandIndex_[k], Point3DFloat(bandX_[k], bandY_[k], bandZ_[k]));
    return true;
}

}  // namespace korvale
