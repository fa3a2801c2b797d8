#pragma once
#include <cstddef>
#include <cstdint>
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
    // A snapshot of the centres of every crystal, with cells of about
    // `cellSize` (see CellGrid::Build).
    void Build(const std::vector<Crystal>& xls, double cellSize);

    const CellGrid& Grid() const { return grid_; }

    // CellGrid::NearestSquared.
    double NearestSquared(const Point3DFloat& p, std::int32_t skip, std::int32_t& index) const;

    // The number of crystals whose squared centre distance from p
    // (dx² + dy² + dz², summed in that order) is at most `limit`, where no
    // centre farther than w from p counts (w at least the root of limit).
    std::size_t CountWithin(const Point3DFloat& p, double w, double limit) const;

  private:
    // The cell of p in the block's terms; false when the grid cannot say
    // (one cell for everything, or p not finite).
    bool CellOfPoint(const Point3DFloat& p, int c[3]) const;
    // Calls run(first, last) for the three runs of band entries that hold
    // the block around cell c (fewer at the grid's border).
    template <class Run>
    void VisitBlock(const int c[3], Run&& run) const;

    CellGrid grid_;
    // Per column (x, y), n_z + 1 entries: where each cell's part of the band
    // starts, and its end.
    std::vector<std::size_t> bandStart_;
    std::vector<Point3DFloat> bandPos_;
    std::vector<std::int32_t> bandIndex_;
};

}  // namespace korvale
