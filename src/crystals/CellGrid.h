#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/NumericHelpers.h"
#include "core/Point3DFloat.h"
#include "crystals/Crystal.h"

namespace korvale {

// A set of crystal indices that hands them back in ascending order: a
// two-level bit set, so that adding is constant time and reading out costs
// about one step per index. Used to put a query's candidates into index
// order without a comparison sort.
class IndexSet {
  public:
    // Room for indices 0 .. count - 1; empty.
    void Reserve(std::size_t count);
    void Add(std::int32_t i) {
        const auto u = static_cast<std::uint32_t>(i);
        words_[u >> 6] |= std::uint64_t{1} << (u & 63);
        top_[u >> 12] |= std::uint64_t{1} << ((u >> 6) & 63);
    }
    // Writes the indices in ascending order from out on, empties the set and
    // returns their number.
    std::size_t Drain(std::int32_t* out);
    std::size_t Capacity() const { return words_.size() * 64; }

  private:
    std::vector<std::uint64_t> words_, top_;
};

// The crystal indices a query found: a buffer that keeps its room between
// queries (so filling it never clears memory) and the count in use.
class CandidateList {
  public:
    const std::int32_t* begin() const { return buffer_.data(); }
    const std::int32_t* end() const { return buffer_.data() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

  private:
    friend class CellGrid;
    std::vector<std::int32_t> buffer_;
    std::size_t size_ = 0;
};

// 0, 1, ..., n - 1: the candidates of a loop that scans every crystal, for
// the straightforward forms of the neighbour searches.
struct AllIndices {
    std::size_t n;
    struct It {
        std::size_t k;
        std::size_t operator*() const { return k; }
        It& operator++() {
            ++k;
            return *this;
        }
        bool operator!=(const It& o) const { return k != o.k; }
    };
    It begin() const { return {0}; }
    It end() const { return {n}; }
};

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
    // One more than the largest index held (0 when empty).
    std::size_t IndexLimit() const { return indexLimit_; }
    // The indices held by a snapshot, cell after cell (z fastest).
    const std::vector<std::int32_t>& CellOrder() const { return items_; }

    // Calls f(index, centre) for every crystal in the cells that meet the
    // cube of half-width w around p (every crystal when p or w is not
    // finite). With `sphere`, cells wholly farther than w from p are left out.
    template <class F>
    void VisitCube(const Point3DFloat& p, double w, F&& f, bool sphere = false) const;

    // Visits the cells ring by ring around p's cell, calling f(index,
    // centre) for their crystals. After each ring it calls more(bound), where
    // bound is a distance that every crystal not yet visited lies beyond (less
    // rounding), and stops once more answers false or nothing is left.
    template <class F, class More>
    void VisitRings(const Point3DFloat& p, F&& f, More&& more) const;

    // Visits the cells that may hold a crystal within distance sqrt(limit())
    // of p, p's own cell first and then the rows of cells along z ring by
    // ring around p's row, calling f(index, centre) for their crystals.
    // limit() is asked again before every row, so a search that narrows as it
    // finds crystals skips more of the cells still to come; it must never
    // grow. A cell is left out only when every crystal in it lies farther
    // than that (less rounding); a limit that is not a number leaves nothing
    // out.
    template <class F, class Limit>
    void VisitNear(const Point3DFloat& p, F&& f, Limit&& limit) const;

    // The indices of the crystals within distance w of p (a few more near the
    // limit), in ascending index order. Only indices above `after` are taken.
    // `order` (room for IndexLimit()) saves sorting when given.
    void CollectWithin(const Point3DFloat& p, double w, CandidateList& out, std::int32_t after = -1,
                       IndexSet* order = nullptr) const;

    // The smallest squared centre distance (dx² + dy² + dz², summed in that
    // order) from p to a crystal other than `skip`, and that crystal's index
    // (-1 and +infinity when there is none). Exact: the same value a scan
    // over every crystal finds; on equal distances the lower index.
    // With `limitSq`, the search ends once nothing within that squared
    // distance is left: the answer is exact when it is at most limitSq, and
    // above limitSq (possibly infinite) otherwise.
    double NearestSquared(const Point3DFloat& p, std::int32_t skip, std::int32_t& index,
                          double limitSq = INFINITY) const;

    // Puts 0 .. n - 1 into `order` (replacing what it held) sorted by the cell
    // of the position pos(k), so that queries about those positions can be
    // made with the memory they read close together.
    template <class Pos>
    void ArrangeByCell(std::size_t n, Pos&& pos, std::vector<std::uint32_t>& order) const;

    // A query radius a little larger than w, so that rounding in the distance
    // computations can never leave out a crystal at distance w.
    double Slack(double w) const { return w + 1e-9 * (std::fabs(w) + scale_) + 1e-300; }

  private:
    friend class BandGrid;  // reads the cells for its copies
    struct Range {
        int lo[3], hi[3];
    };
    void Layout(const Point3DFloat& low, const Point3DFloat& high, double cellSize,
                std::size_t expected);
    int Axis(double v, int axis) const;
    std::size_t CellOf(const Point3DFloat& p) const;
    // Axis and CellOf written out where the loops of the templates here (and
    // of BandGrid) can inline them; the same rule.
    int AxisInline(double v, double origin, int n) const {
        const double f = (v - origin) * inv_;
        if (!(f > 0)) return 0;
        const double top = n - 1;
        return f >= top ? static_cast<int>(top) : static_cast<int>(f);
    }
    std::size_t CellInline(const Point3DFloat& p) const {
        if (flat_) return 0;
        return (static_cast<std::size_t>(AxisInline(p.x, origin_.x, n_[0])) * n_[1] +
                static_cast<std::size_t>(AxisInline(p.y, origin_.y, n_[1]))) *
                   n_[2] +
               static_cast<std::size_t>(AxisInline(p.z, origin_.z, n_[2]));
    }
    bool RangeOf(const Point3DFloat& p, double w, Range& r) const;
    // Squared distance along axis a from the coordinate v (in row `own`) to
    // row k, rounded down a little; 0 for the row itself.
    double RowGapSquared(double v, int a, int own, int k) const;
    // Squared distance along one axis from p to the k-th row of cells
    // (rounded down a little; border rows reach to infinity).
    double AxisGapSquared(const Point3DFloat& p, int axis, int k) const;
    // The crystals of cells first .. last - 1 (consecutive along z).
    template <class F>
    void VisitRun(std::size_t first, std::size_t last, F& f) const;
    template <class F>
    void VisitAll(F& f) const {
        VisitRun(0, static_cast<std::size_t>(n_[0]) * n_[1] * n_[2], f);
    }

    Point3DFloat origin_;
    double cell_ = 1, inv_ = 1;
    double scale_ = 0;  // magnitude of the coordinates, for the rounding slack
    int n_[3] = {1, 1, 1};
    bool flat_ = true;  // one cell holds everything
    bool incremental_ = false;
    std::size_t count_ = 0;
    std::size_t indexLimit_ = 0;

    // Snapshot: items sorted by cell (z fastest), then by index, so the cells
    // of a run along z hold one contiguous stretch of items.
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
    indexLimit_ = 0;
    Point3DFloat low(INFINITY, INFINITY, INFINITY), high(-INFINITY, -INFINITY, -INFINITY);
    bool finite = true;
    for (std::size_t i = 0; i < xls.size(); ++i) {
        if (!keep(static_cast<std::int32_t>(i))) continue;
        const Point3DFloat& c = xls[i].center;
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) finite = false;
        low = {InlineFmin(low.x, c.x), InlineFmin(low.y, c.y), InlineFmin(low.z, c.z)};
        high = {InlineFmax(high.x, c.x), InlineFmax(high.y, c.y), InlineFmax(high.z, c.z)};
        ++count_;
        indexLimit_ = i + 1;
    }
    if (count_ == 0) low = high = Point3DFloat();
    Layout(low, high, finite ? cellSize : NAN, count_);

    const std::size_t cells = start_.size() - 1;
    std::vector<std::int32_t> fill(cells + 1, 0);
    std::vector<std::size_t> cellOf(xls.size());
    for (std::size_t i = 0; i < xls.size(); ++i) {
        if (!keep(static_cast<std::int32_t>(i))) continue;
        cellOf[i] = CellInline(xls[i].center);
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
void CellGrid::VisitRun(std::size_t first, std::size_t last, F& f) const {
    if (incremental_) {
        for (std::size_t c = first; c < last; ++c)
            for (std::int32_t k = head_[c]; k >= 0; k = next_[static_cast<std::size_t>(k)])
                f(chainIndex_[static_cast<std::size_t>(k)], chainPos_[static_cast<std::size_t>(k)]);
        return;
    }
    const auto end = static_cast<std::size_t>(start_[last]);
    for (auto k = static_cast<std::size_t>(start_[first]); k < end; ++k) f(items_[k], itemPos_[k]);
}

template <class F>
void CellGrid::VisitCube(const Point3DFloat& p, double w, F&& f, bool sphere) const {
    Range r;
    if (!RangeOf(p, w, r)) {
        VisitAll(f);
        return;
    }
    // Squared gaps from p to each row of cells along each axis, for leaving
    // out the cells beyond the sphere (only worth it for wide ranges).
    constexpr int kMaxPruned = 64;
    double gap[3][kMaxPruned];
    const double limit = w * w;
    bool prune = sphere;
    for (int a = 0; a < 3 && prune; ++a) {
        if (r.hi[a] - r.lo[a] < 3 || r.hi[a] - r.lo[a] >= kMaxPruned) prune = false;
        for (int k = r.lo[a]; prune && k <= r.hi[a]; ++k)
            gap[a][k - r.lo[a]] = AxisGapSquared(p, a, k);
    }
    for (int ix = r.lo[0]; ix <= r.hi[0]; ++ix) {
        const double gx = prune ? gap[0][ix - r.lo[0]] : 0;
        if (gx > limit) continue;
        for (int iy = r.lo[1]; iy <= r.hi[1]; ++iy) {
            const double gxy = prune ? gx + gap[1][iy - r.lo[1]] : 0;
            if (gxy > limit) continue;
            int zlo = r.lo[2], zhi = r.hi[2];
            if (prune) {
                // The gaps fall and then rise along z: trim both ends.
                while (zlo <= zhi && gxy + gap[2][zlo - r.lo[2]] > limit) ++zlo;
                while (zhi >= zlo && gxy + gap[2][zhi - r.lo[2]] > limit) --zhi;
                if (zlo > zhi) continue;
            }
            const std::size_t row = (static_cast<std::size_t>(ix) * n_[1] + iy) * n_[2];
            VisitRun(row + static_cast<std::size_t>(zlo), row + static_cast<std::size_t>(zhi) + 1,
                     f);
        }
    }
}

template <class F, class More>
void CellGrid::VisitRings(const Point3DFloat& p, F&& f, More&& more) const {
    Range start;
    if (!RangeOf(p, 0, start)) {
        VisitAll(f);
        return;
    }
    const int c0[3] = {start.lo[0], start.lo[1], start.lo[2]};
    const int maxRing =
        std::max({c0[0], n_[0] - 1 - c0[0], c0[1], n_[1] - 1 - c0[1], c0[2], n_[2] - 1 - c0[2]});
    const double slack = 1e-9 * (cell_ + scale_);
    for (int k = 0; k <= maxRing; ++k) {
        const int lo[3] = {std::max(c0[0] - k, 0), std::max(c0[1] - k, 0), std::max(c0[2] - k, 0)};
        const int hi[3] = {std::min(c0[0] + k, n_[0] - 1), std::min(c0[1] + k, n_[1] - 1),
                           std::min(c0[2] + k, n_[2] - 1)};
        for (int ix = lo[0]; ix <= hi[0]; ++ix)
            for (int iy = lo[1]; iy <= hi[1]; ++iy) {
                const std::size_t row = (static_cast<std::size_t>(ix) * n_[1] + iy) * n_[2];
                if (std::abs(ix - c0[0]) == k || std::abs(iy - c0[1]) == k) {
                    VisitRun(row + static_cast<std::size_t>(lo[2]),
                             row + static_cast<std::size_t>(hi[2]) + 1, f);
                } else {
                    // Inside the ring's square: only its two z ends.
                    if (c0[2] - k >= 0) {
                        const std::size_t c = row + static_cast<std::size_t>(c0[2] - k);
                        VisitRun(c, c + 1, f);
                    }
                    if (k > 0 && c0[2] + k <= n_[2] - 1) {
                        const std::size_t c = row + static_cast<std::size_t>(c0[2] + k);
                        VisitRun(c, c + 1, f);
                    }
                }
            }
        if (!more(k * cell_ - slack)) return;
    }
}

inline double CellGrid::RowGapSquared(double v, int a, int own, int k) const {
    // A border row reaches on beyond the box only away from p, so the
    // nearer face is always the one that counts.
    const double o = a == 0 ? origin_.x : (a == 1 ? origin_.y : origin_.z);
    double d = 0;
    if (k > own)
        d = o + k * cell_ - v;
    else if (k < own)
        d = v - (o + (k + 1) * cell_);
    d -= 1e-9 * (cell_ + scale_);
    return d > 0 ? d * d : 0;
}

template <class F, class Limit>
void CellGrid::VisitNear(const Point3DFloat& p, F&& f, Limit&& limit) const {
    Range start;
    if (!RangeOf(p, 0, start)) {
        VisitAll(f);
        return;
    }
    const int cx = start.lo[0], cy = start.lo[1], cz = start.lo[2];
    // The crystals of cells first .. last - 1 along z of one row.
    auto run = [&](std::size_t row, int first, int last) {
        if (incremental_) {
            VisitRun(row + static_cast<std::size_t>(first), row + static_cast<std::size_t>(last),
                     f);
            return;
        }
        const auto end = static_cast<std::size_t>(start_[row + static_cast<std::size_t>(last)]);
        for (auto k = static_cast<std::size_t>(start_[row + static_cast<std::size_t>(first)]);
             k < end; ++k)
            f(items_[k], itemPos_[k]);
    };
    // The cells of one row (ix, iy) whose gap stays within the limit: a run
    // around p's z, grown while the gaps (which only rise away from it)
    // allow. `skip` leaves out p's own cell, visited first.
    auto row = [&](int ix, int iy, double gxy, bool skip) {
        const double lim = limit();
        if (gxy > lim) return;
        int lo = cz, hi = cz;
        while (lo > 0 && !(gxy + RowGapSquared(p.z, 2, cz, lo - 1) > lim)) --lo;
        while (hi < n_[2] - 1 && !(gxy + RowGapSquared(p.z, 2, cz, hi + 1) > lim)) ++hi;
        const std::size_t r =
            (static_cast<std::size_t>(ix) * n_[1] + static_cast<std::size_t>(iy)) * n_[2];
        if (!skip) {
            run(r, lo, hi + 1);
            return;
        }
        if (lo < cz) run(r, lo, cz);
        if (hi > cz) run(r, cz + 1, hi + 1);
    };
    const std::size_t own =
        (static_cast<std::size_t>(cx) * n_[1] + static_cast<std::size_t>(cy)) * n_[2] +
        static_cast<std::size_t>(cz);
    run(own - static_cast<std::size_t>(cz), cz, cz + 1);
    row(cx, cy, 0, true);
    // Then the rows ring by ring around p's row in the x-y plane, until a
    // whole ring lies beyond the limit.
    const int maxRing = std::max({cx, n_[0] - 1 - cx, cy, n_[1] - 1 - cy});
    for (int m = 1; m <= maxRing; ++m) {
        const int xlo = cx - m, xhi = cx + m, ylo = cy - m, yhi = cy + m;
        const double gxlo = xlo >= 0 ? RowGapSquared(p.x, 0, cx, xlo) : INFINITY;
        const double gxhi = xhi < n_[0] ? RowGapSquared(p.x, 0, cx, xhi) : INFINITY;
        const double gylo = ylo >= 0 ? RowGapSquared(p.y, 1, cy, ylo) : INFINITY;
        const double gyhi = yhi < n_[1] ? RowGapSquared(p.y, 1, cy, yhi) : INFINITY;
        if (std::min({gxlo, gxhi, gylo, gyhi}) > limit()) return;
        const int ya = std::max(ylo + 1, 0), yb = std::min(yhi - 1, n_[1] - 1);
        const int xa = std::max(xlo, 0), xb = std::min(xhi, n_[0] - 1);
        for (int ix = xa; ix <= xb; ++ix) {
            const double gx = ix == xlo ? gxlo : (ix == xhi ? gxhi : RowGapSquared(p.x, 0, cx, ix));
            if (ylo >= 0) row(ix, ylo, gx + gylo, false);
            if (yhi < n_[1]) row(ix, yhi, gx + gyhi, false);
            if (ix != xlo && ix != xhi) continue;
            for (int iy = ya; iy <= yb; ++iy)
                row(ix, iy, gx + RowGapSquared(p.y, 1, cy, iy), false);
        }
    }
}

template <class Pos>
void CellGrid::ArrangeByCell(std::size_t n, Pos&& pos, std::vector<std::uint32_t>& order) const {
    // A counting sort by cell; runs of consecutive cells share a bucket when
    // the cells far outnumber the positions.
    const std::size_t cells = static_cast<std::size_t>(n_[0]) * n_[1] * n_[2];
    int shift = 0;
    while ((cells >> shift) > std::max<std::size_t>(n, 1024)) ++shift;
    std::vector<std::uint32_t> first((cells >> shift) + 2, 0);
    std::vector<std::uint32_t> bucket(n);
    for (std::size_t k = 0; k < n; ++k) {
        bucket[k] = static_cast<std::uint32_t>(CellInline(pos(k)) >> shift);
        ++first[bucket[k] + 1];
    }
    for (std::size_t b = 0; b + 1 < first.size(); ++b) first[b + 1] += first[b];
    order.resize(n);
    for (std::size_t k = 0; k < n; ++k) order[first[bucket[k]]++] = static_cast<std::uint32_t>(k);
}

}  // namespace korvale
