/*
 * Stores positions in cells of a regular lattice and answers radius and nearest-neighbour
 * questions by visiting the cells around a point. Layout fixes the lattice first, and Build or
 * Reset then reads the cell count from the length of start_. After Reset, Insert links positions
 * into per-cell chains, while Build leaves packed slices; VisitCell hides the difference from the
 * queries. Storing and searching both turn coordinates into cells through Axis, so their clamping
 * agrees. When flat_ is set, CellOf answers 0 and RangeOf refuses, which sends the queries through
 * a full scan.
 */
#include "geometry/CellGrid.h"

#include <algorithm>
#include <limits>

namespace korvale {

namespace {

double Component(const Point3DFloat& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

}  // namespace

void CellGrid::Build(const std::vector<Crystal>& xls, double cellSize) {
    Build(xls, cellSize, [](std::int32_t) { return true; });
}

void CellGrid::Layout(const Point3DFloat& low, const Point3DFloat& high, double cellSize,
                      std::size_t expected) {
    // scale_ is the largest absolute coordinate of the box corners; the rounding allowances in
    // Slack, CellDistSquared and NearestSquared grow with it.
    origin_ = low;
    scale_ = std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(low.z), std::fabs(high.x),
                       std::fabs(high.y), std::fabs(high.z)});
    const Point3DFloat extent = high - low;
    // Written as a negated test so that a NAN cell size, which Build and Reset pass for non-finite
    // input, also ends up flat.
    flat_ = !(cellSize > 0) || !std::isfinite(cellSize) || !std::isfinite(extent.x) ||
            !std::isfinite(extent.y) || !std::isfinite(extent.z) || !std::isfinite(scale_);
    n_[0] = n_[1] = n_[2] = 1;
    cell_ = 1;
    inv_ = 1;
    if (!flat_) {
        // Grow the cells until their number stays within the budget.
        const double budget = static_cast<double>(std::max<std::size_t>(expected, 8) * kMaxCellsPerItem);
        double s = cellSize;
        // The product is formed in doubles, so a huge count is compared before any cast to int.
        // For 100 crystals the budget is 800: a 10 x 10 x 10 box with size 1 needs 11 * 11 * 11 =
        // 1331 cells, so the size grows to 1.25 and gives 9 * 9 * 9 = 729.
        for (;;) {
            const double nx = std::floor(extent.x / s) + 1, ny = std::floor(extent.y / s) + 1,
                         nz = std::floor(extent.z / s) + 1;
            if (nx * ny * nz <= budget) {
                n_[0] = static_cast<int>(nx);
                n_[1] = static_cast<int>(ny);
                n_[2] = static_cast<int>(nz);
                break;
            }
            s *= 1.25;
        }
        cell_ = s;
        inv_ = 1 / s;
    }
    const std::size_t cells = static_cast<std::size_t>(n_[0]) * n_[1] * n_[2];
    // One entry more than there are cells, so that a cell's end is the next cell's start.
    start_.assign(cells + 1, 0);
}

void CellGrid::Reset(const Point3DFloat& low, const Point3DFloat& high, double cellSize,
                     std::size_t expected) {
    incremental_ = true;
    count_ = 0;
    const bool finite = std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(low.z) &&
                        std::isfinite(high.x) && std::isfinite(high.y) && std::isfinite(high.z);
    Layout(finite ? low : Point3DFloat(), finite ? high : Point3DFloat(), finite ? cellSize : NAN,
           expected);
    head_.assign(start_.size() - 1, -1);
    next_.clear();
    chainIndex_.clear();
    chainPos_.clear();
    next_.reserve(expected);
    chainIndex_.reserve(expected);
    chainPos_.reserve(expected);
}

void CellGrid::Insert(std::int32_t index, const Point3DFloat& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        // A position the cells cannot hold: from now on every query scans
        // everything. Move every chain into the one cell.
        if (!flat_) {
            // Copies are needed because the Insert calls below refill the very vectors being
            // cleared. flat_ is set before them, so they cannot enter this block again, and count_
            // restarts at 0 because each call counts its item anew.
            std::vector<std::int32_t> indices = chainIndex_;
            std::vector<Point3DFloat> positions = chainPos_;
            flat_ = true;
            n_[0] = n_[1] = n_[2] = 1;
            head_.assign(1, -1);
            next_.clear();
            chainIndex_.clear();
            chainPos_.clear();
            count_ = 0;
            for (std::size_t k = 0; k < indices.size(); ++k) Insert(indices[k], positions[k]);
        }
    }
    const std::size_t c = CellOf(p);
    // The new item goes in front of its chain, so the old head must be saved before it is
    // overwritten. If slots 0 and 1 fall in one cell, head_ is 1, next_[1] is 0 and next_[0] is
    // -1, which ends the chain.
    next_.push_back(head_[c]);
    chainIndex_.push_back(index);
    chainPos_.push_back(p);
    head_[c] = static_cast<std::int32_t>(chainIndex_.size() - 1);
    scale_ = std::max({scale_, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    // An infinite coordinate would make scale_ infinite; the largest finite double keeps the slack
    // arithmetic free of infinities multiplied by zero or subtracted from each other.
    if (!std::isfinite(scale_)) scale_ = std::numeric_limits<double>::max();
    ++count_;
}

int CellGrid::Axis(double v, int axis) const {
    const double f = std::floor((v - Component(origin_, axis)) * inv_);
    if (!(f > 0)) return 0;  // below the box, or not a number
    // The comparison with the top cell is made in double, since converting an oversized value to
    // int is undefined. With origin 0, cell size 2 and 5 cells, 7 gives cell 3, -3 gives 0 and 99
    // gives 4.
    const double top = n_[axis] - 1;
    return f >= top ? static_cast<int>(top) : static_cast<int>(f);
}

std::size_t CellGrid::CellOf(const Point3DFloat& p) const {
    if (flat_) return 0;
    // z runs fastest, so a column's cells are consecutive. With 2, 3 and 4 cells, (1, 2, 3)
    // becomes (1 * 3 + 2) * 4 + 3 = 23, the last of 24. VisitCube and NearestSquared compute the
    // same numbering by hand and must change with it.
    return (static_cast<std::size_t>(Axis(p.x, 0)) * n_[1] + Axis(p.y, 1)) * n_[2] + Axis(p.z, 2);
}

// False means that no range was set and the caller must visit all cells. With origin 0, cell size
// 2 and 5 cells, x = 5 and w = 1.5 span 3.5 to 6.5, hence cells 1 to 3.
bool CellGrid::RangeOf(const Point3DFloat& p, double w, Range& r) const {
    if (flat_ || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || std::isnan(w))
        return false;
    const double lowP[3] = {p.x - w, p.y - w, p.z - w};
    const double highP[3] = {p.x + w, p.y + w, p.z + w};
    for (int a = 0; a < 3; ++a) {
        r.lo[a] = Axis(lowP[a], a);
        r.hi[a] = Axis(highP[a], a);
        if (std::isnan(lowP[a])) r.lo[a] = 0;  // -inf + inf: whole axis
        if (std::isnan(highP[a])) r.hi[a] = n_[a] - 1;
    }
    return true;
}

double CellGrid::CellDistSquared(const Point3DFloat& p, int ix, int iy, int iz) const {
    // Border cells also hold the positions beyond the box: open on that side.
    const int idx[3] = {ix, iy, iz};
    double sum = 0;
    for (int a = 0; a < 3; ++a) {
        const double v = Component(p, a);
        const double lo = idx[a] == 0 ? -INFINITY : Component(origin_, a) + idx[a] * cell_;
        const double hi = idx[a] == n_[a] - 1 ? INFINITY : Component(origin_, a) + (idx[a] + 1) * cell_;
        double d = 0;
        if (v < lo)
            d = lo - v;
        else if (v > hi)
            d = v - hi;
        // Round the corner distance down a little: pruning must never drop a
        // cell that rounding put just out of reach.
        d = std::max(0.0, d - 1e-9 * (cell_ + scale_));
        sum += d * d;
    }
    return sum;
}

void CellGrid::CollectWithin(const Point3DFloat& p, double w, std::vector<std::int32_t>& out,
                             std::int32_t after) const {
    out.clear();
    const double reach = Slack(w);
    const double limit = reach * reach;
    // A squared reach that overflows cannot discriminate, so the distance test is then skipped and
    // whatever was visited is kept.
    const bool finite = std::isfinite(limit);
    VisitCube(
        p, reach,
        [&](std::int32_t index, const Point3DFloat& c) {
            if (index <= after) return;
            if (finite) {
                const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
                // A NAN distance fails this comparison, so such a crystal stays in the result for
                // the caller to judge.
                if (dx * dx + dy * dy + dz * dz > limit) return;
            }
            out.push_back(index);
        },
        true);
    // Cells are visited in lattice order and chains run newest first, so ascending order has to be
    // restored here.
    std::sort(out.begin(), out.end());
}

double CellGrid::NearestSquared(const Point3DFloat& p, std::int32_t skip, std::int32_t& index) const {
    double best = INFINITY;
    index = -1;
    auto consider = [&](std::int32_t i, const Point3DFloat& c) {
        if (i == skip) return;
        const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        const double dsq = dx * dx + dy * dy + dz * dz;
        // The tie rule makes the answer independent of the order in which cells and chains are
        // visited. A NAN distance is never accepted.
        if (dsq < best || (dsq == best && i < index)) {
            best = dsq;
            index = i;
        }
    };
    Range all;
    // A half-width of 0 makes both ends of the range the cell of p itself, clamped to the border
    // if p is outside the box.
    if (!RangeOf(p, 0, all)) {
        const std::size_t cells = static_cast<std::size_t>(n_[0]) * n_[1] * n_[2];
        for (std::size_t c = 0; c < cells; ++c) VisitCell(c, consider);
        return best;
    }
    // Rings of cells around p's cell: after ring k every crystal not yet seen
    // lies at least k cells (less rounding) away.
    const int c0[3] = {all.lo[0], all.lo[1], all.lo[2]};
    const int maxRing = std::max({c0[0], n_[0] - 1 - c0[0], c0[1], n_[1] - 1 - c0[1], c0[2],
                                  n_[2] - 1 - c0[2]});
    for (int k = 0; k <= maxRing; ++k) {
        const int lo[3] = {std::max(c0[0] - k, 0), std::max(c0[1] - k, 0), std::max(c0[2] - k, 0)};
        const int hi[3] = {std::min(c0[0] + k, n_[0] - 1), std::min(c0[1] + k, n_[1] - 1),
                           std::min(c0[2] + k, n_[2] - 1)};
        for (int ix = lo[0]; ix <= hi[0]; ++ix)
            for (int iy = lo[1]; iy <= hi[1]; ++iy) {
                const std::size_t row = (static_cast<std::size_t>(ix) * n_[1] + iy) * n_[2];
                // Distance is measured from c0, not from the clamped lo and hi, so a column at the
                // grid's edge that an earlier ring covered is not taken for part of the shell
                // again. Columns inside the shell add just their two end cells at distance k in z.
                const bool shell = std::abs(ix - c0[0]) == k || std::abs(iy - c0[1]) == k;
                if (shell) {
                    for (int iz = lo[2]; iz <= hi[2]; ++iz) VisitCell(row + static_cast<std::size_t>(iz), consider);
                } else {
                    if (c0[2] - k >= 0) VisitCell(row + static_cast<std::size_t>(c0[2] - k), consider);
                    if (k > 0 && c0[2] + k <= n_[2] - 1)
                        VisitCell(row + static_cast<std::size_t>(c0[2] + k), consider);
                }
            }
        const double bound = k * cell_ - 1e-9 * (cell_ + scale_);
        // Strictly greater, so an equally distant crystal with a lower index can still turn up in
        // the next ring. With cell size 2, ring 1 gives a bound just under 2: a best of 3 stops
        // the search, a best of 4 does not. Ring 0 cannot stop it, as its bound is not positive.
        if (bound > 0 && bound * bound > best) break;
    }
    return best;
}

double TypicalSpacing(const std::vector<Crystal>& xls) {
    if (xls.empty()) return 1;
    Point3DFloat low = xls[0].center, high = low;
    for (const Crystal& xl : xls) {
        // fmin and fmax ignore a NAN operand when the other is a number, so a NAN coordinate does
        // not spoil the box.
        low = {std::fmin(low.x, xl.center.x), std::fmin(low.y, xl.center.y), std::fmin(low.z, xl.center.z)};
        high = {std::fmax(high.x, xl.center.x), std::fmax(high.y, xl.center.y),
                std::fmax(high.z, xl.center.z)};
    }
    const Point3DFloat e = high - low;
    const double n = static_cast<double>(xls.size());
    const double longest = std::max({e.x, e.y, e.z});
    // A flat or linear cloud: spread along its longest extent instead.
    const double volume = e.x * e.y * e.z;
    // 1000 crystals in a 10 x 10 x 10 box give cbrt(1000 / 1000) = 1; 8 crystals on a line of
    // length 10 give 10 / 2 = 5. A single crystal gives 0, which the next line turns into 1 so
    // that the result stays usable as a cell size.
    double s = volume > 0 ? std::cbrt(volume / n) : longest / std::cbrt(n);
    if (!(s > 0) || !std::isfinite(s)) s = 1;
    return s;
}

}  // namespace korvale
