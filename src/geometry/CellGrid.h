#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crystals/Crystal.h"
#include "geometry/Point3DFloat.h"

namespace korvale {

// A uniform grid of cubic cells over crystal centres, the spatial index of the
// neighbour searches. Every query returns a superset of the crystals it is
// asked for (all crystals of the cells that meet the query's cube), so callers
// still make their own exact distance tests, in the crystals' index order,
// and get the same results as a scan over every crystal.
//
// Two ways to fill it:
// - Build: a snapshot of an array's centres (optionally only some of them).
//   The grid does not follow later changes of the array; it is built at the
//   start of the computation that uses it, from the array as it is then.
// - Reset + Insert: an empty grid over a fixed box that crystals are added to
//   one by one (a simulation being placed, a filter merging crystals).
//   Removed crystals are not taken out; callers skip them.
//
// Positions outside the grid's box go to its border cells, and the query
// ranges are clamped the same way, so such positions are still found. A grid
// over a non-finite position or with a cell size that is not positive puts
// everything into one cell, which turns every query into a full scan.
class CellGrid {
public:
    // At most this many cells per crystal (the cells grow when the box is
    // large for the number of crystals).
    static constexpr std::size_t kMaxCellsPerItem = 8;

    CellGrid() = default;

    // Snapshot of the centres of every crystal, or only of those for which
    // keep(index) is true, with cells of about `cellSize`.
    void Build(const std::vector<Crystal>& xls, double cellSize);
    template <class Keep>
    void Build(const std::vector<Crystal>& xls, double cellSize, Keep keep);

    // An empty grid over the box low .. high for about `expected` crystals.
    void Reset(const Point3DFloat& low, const Point3DFloat& high, double cellSize,
               std::size_t expected);
    // Adds a crystal (incremental grids only). Indices may come in any order.
    void Insert(std::int32_t index, const Point3DFloat& p);

    double CellSize() const { return cell_; }
    std::size_t ItemCount() const { return count_; }

    // Calls f(index, centre) for every crystal in the cells that meet the
    // cube of half-width w around p (every crystal when p or w is not
    // finite). Cells farther than w from p (by their nearest corner) are
    // skipped when `sphere` is true.
    template <class F>
    void VisitCube(const Point3DFloat& p, double w, F&& f, bool sphere = false) const;

    // The indices of the crystals within distance w of p (a few more near the
    // limit), in ascending index order. Only indices above `after` are taken.
    void CollectWithin(const Point3DFloat& p, double w, std::vector<std::int32_t>& out,
                       std::int32_t after = -1) const;

    // The smallest squared centre distance (dx² + dy² + dz², summed in that
    // order) from p to a crystal other than `skip`, and that crystal's index
    // (-1 and +infinity when there is none). Exact: the same value a scan
    // over every crystal finds; on equal distances the lower index.
    double NearestSquared(const Point3DFloat& p, std::int32_t skip, std::int32_t& index) const;

    // A query radius a little larger than w, so that rounding in the distance
    // computations can never leave out a crystal at distance w.
    double Slack(double w) const { return w + 1e-9 * (std::fabs(w) + scale_) + 1e-300; }

private:
    struct Range {
        int lo[3], hi[3];
    };
    void Layout(const Point3DFloat& low, const Point3DFloat& high, double cellSize,
                std::size_t expected);
    int Axis(double v, int axis) const;
    std::size_t CellOf(const Point3DFloat& p) const;
    bool RangeOf(const Point3DFloat& p, double w, Range& r) const;
    // Squared distance from p to the nearest point of cell (ix, iy, iz).
    double CellDistSquared(const Point3DFloat& p, int ix, int iy, int iz) const;
    template <class F>
    void VisitCell(std::size_t c, F& f) const;

    Point3DFloat origin_;
    double cell_ = 1, inv_ = 1;
    double scale_ = 0;  // magnitude of the coordinates, for the rounding slack
    int n_[3] = {1, 1, 1};
    bool flat_ = true;         // one cell holds everything
    bool incremental_ = false;
    std::size_t count_ = 0;

    // Snapshot: items sorted by cell, then by index.
    std::vector<std::int32_t> start_;  // per cell, the first item; one more at the end
    std::vector<std::int32_t> items_;
    std::vector<Point3DFloat> itemPos_;

    // Incremental: one chain per cell, newest first.
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> next_;
    std::vector<std::int32_t> chainIndex_;
    std::vector<Point3DFloat> chainPos_;
};

// The typical distance between neighbouring centres: the edge of the cube
// that each crystal would have if they filled the box of their centres evenly
// (1 when there are no crystals or that box has no extent).
double TypicalSpacing(const std::vector<Crystal>& xls);

// ---- Templates ---------------------------------------------------------

template <class Keep>
void CellGrid::Build(const std::vector<Crystal>& xls, double cellSize, Keep keep) {
    incremental_ = false;
    count_ = 0;
    Point3DFloat low(INFINITY, INFINITY, INFINITY), high(-INFINITY, -INFINITY, -INFINITY);
    bool finite = true;
    for (std::size_t i = 0; i < xls.size(); ++i) {
        if (!keep(static_cast<std::int32_t>(i))) continue;
        const Point3DFloat& c = xls[i].center;
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) finite = false;
        low = {std::fmin(low.x, c.x), std::fmin(low.y, c.y), std::fmin(low.z, c.z)};
        high = {std::fmax(high.x, c.x), std::fmax(high.y, c.y), std::fmax(high.z, c.z)};
        ++count_;
    }
    if (count_ == 0) low = high = Point3DFloat();
    Layout(low, high, finite ? cellSize : NAN, count_);

    const std::size_t cells = start_.size() - 1;
    std::vector<std::int32_t> fill(cells + 1, 0);
    std::vector<std::size_t> cellOf(xls.size());
    for (std::size_t i = 0; i < xls.size(); ++i) {
        if (!keep(static_cast<std::int32_t>(i))) continue;
        cellOf[i] = CellOf(xls[i].center);
        ++fill[cellOf[i] + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) fill[c + 1] += fill[c];
    start_.assign(fill.begin(), fill.end());
    items_.resize(count_);
    itemPos_.resize(count_);
    // In index order, so every cell lists its crystals by ascending index.
    for (std::size_t i = 0; i < xls.size(); ++i) {
        if (!keep(static_cast<std::int32_t>(i))) continue;
        const auto slot = static_cast<std::size_t>(fill[cellOf[i]]++);
        items_[slot] = static_cast<std::int32_t>(i);
        itemPos_[slot] = xls[i].center;
    }
}

template <class F>
void CellGrid::VisitCell(std::size_t c, F& f) const {
    if (incremental_) {
        for (std::int32_t k = head_[c]; k >= 0; k = next_[static_cast<std::size_t>(k)])
            f(chainIndex_[static_cast<std::size_t>(k)], chainPos_[static_cast<std::size_t>(k)]);
        return;
    }
    const auto end = static_cast<std::size_t>(start_[c + 1]);
    for (auto k = static_cast<std::size_t>(start_[c]); k < end; ++k) f(items_[k], itemPos_[k]);
}

template <class F>
void CellGrid::VisitCube(const Point3DFloat& p, double w, F&& f, bool sphere) const {
    Range r;
    if (!RangeOf(p, w, r)) {
        const std::size_t cells = static_cast<std::size_t>(n_[0]) * n_[1] * n_[2];
        for (std::size_t c = 0; c < cells; ++c) VisitCell(c, f);
        return;
    }
    const double limit = w * w;
    for (int ix = r.lo[0]; ix <= r.hi[0]; ++ix)
        for (int iy = r.lo[1]; iy <= r.hi[1]; ++iy) {
            const std::size_t row = (static_cast<std::size_t>(ix) * n_[1] + iy) * n_[2];
            for (int iz = r.lo[2]; iz <= r.hi[2]; ++iz) {
                if (sphere && CellDistSquared(p, ix, iy, iz) > limit) continue;
                VisitCell(row + static_cast<std::size_t>(iz), f);
            }
        }
}

}  // namespace korvale
