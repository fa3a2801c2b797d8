#include "crystals/CellGrid.h"

#include <algorithm>
#include <limits>

namespace korvale {

namespace {

double Component(const Point3DFloat& p, int axis) {
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

}  // namespace

void CellGrid::Build(const std::vector<Crystal>& xls, double cellSize) {
    Build(xls, cellSize, [](std::int32_t) { return true; });
}

void CellGrid::Layout(const Point3DFloat& low, const Point3DFloat& high, double cellSize,
                      std::size_t expected) {
    origin_ = low;
    scale_ = std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(low.z), std::fabs(high.x),
                       std::fabs(high.y), std::fabs(high.z)});
    const Point3DFloat extent = high - low;
    flat_ = !(cellSize > 0) || !std::isfinite(cellSize) || !std::isfinite(extent.x) ||
            !std::isfinite(extent.y) || !std::isfinite(extent.z) || !std::isfinite(scale_);
    n_[0] = n_[1] = n_[2] = 1;
    cell_ = 1;
    inv_ = 1;
    if (!flat_) {
        // Grow the cells until their number stays within the budget.
        const double budget =
            static_cast<double>(std::max<std::size_t>(expected, 8) * kMaxCellsPerItem);
        double s = cellSize;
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
    start_.assign(cells + 1, 0);
}

void CellGrid::Reset(const Point3DFloat& low, const Point3DFloat& high, double cellSize,
                     std::size_t expected) {
    incremental_ = true;
    count_ = 0;
    indexLimit_ = 0;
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
    next_.push_back(head_[c]);
    chainIndex_.push_back(index);
    chainPos_.push_back(p);
    head_[c] = static_cast<std::int32_t>(chainIndex_.size() - 1);
    indexLimit_ = std::max(indexLimit_, static_cast<std::size_t>(index) + 1);
    scale_ = std::max({scale_, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    if (!std::isfinite(scale_)) scale_ = std::numeric_limits<double>::max();
    ++count_;
}

int CellGrid::Axis(double v, int axis) const {
    // Truncation is the floor for the positive values that are not clamped.
    const double f = (v - Component(origin_, axis)) * inv_;
    if (!(f > 0)) return 0;  // below the box, or not a number
    const double top = n_[axis] - 1;
    return f >= top ? static_cast<int>(top) : static_cast<int>(f);
}

std::size_t CellGrid::CellOf(const Point3DFloat& p) const {
    if (flat_) return 0;
    return (static_cast<std::size_t>(Axis(p.x, 0)) * n_[1] + Axis(p.y, 1)) * n_[2] + Axis(p.z, 2);
}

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

double CellGrid::AxisGapSquared(const Point3DFloat& p, int a, int k) const {
    // Border cells also hold the positions beyond the box: open on that side.
    const double v = Component(p, a);
    const double lo = k == 0 ? -INFINITY : Component(origin_, a) + k * cell_;
    const double hi = k == n_[a] - 1 ? INFINITY : Component(origin_, a) + (k + 1) * cell_;
    double d = 0;
    if (v < lo)
        d = lo - v;
    else if (v > hi)
        d = v - hi;
    // Pruning must never drop a cell that rounding put just out of reach.
    d = std::max(0.0, d - 1e-9 * (cell_ + scale_));
    return d * d;
}

void CellGrid::CollectWithin(const Point3DFloat& p, double w, CandidateList& out,
                             std::int32_t after, IndexSet* order) const {
    const double reach = Slack(w);
    const double limit = std::isfinite(reach * reach) ? reach * reach : INFINITY;
    // Written without branches on the tests (they are as likely as not), into
    // room for every crystal of the grid.
    if (out.buffer_.size() < count_) out.buffer_.resize(count_);
    std::int32_t* const first = out.buffer_.data();
    std::size_t n = 0;
    VisitCube(
        p, reach,
        [&](std::int32_t index, const Point3DFloat& c) {
            const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
            first[n] = index;
            n += static_cast<std::size_t>((index > after) & !(dx * dx + dy * dy + dz * dz > limit));
        },
        true);
    out.size_ = n;
    if (n < 2) return;
    if (order && order->Capacity() >= indexLimit_ && n > 24) {
        for (std::size_t k = 0; k < n; ++k) order->Add(first[k]);
        order->Drain(first);
    } else {
        std::sort(first, first + n);
    }
}

double CellGrid::NearestSquared(const Point3DFloat& p, std::int32_t skip, std::int32_t& index,
                                double limitSq) const {
    double best = INFINITY;
    std::int32_t found = -1;
    // The answer is the smallest (distance, index) pair, whatever the order
    // of the visits. Written without branches on the comparison: which
    // crystal wins is hard to foresee.
    auto consider = [&](std::int32_t i, const Point3DFloat& c) {
        const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        // Not a number for the skipped crystal: it fails every comparison.
        const double dsq = i != skip ? dx * dx + dy * dy + dz * dz : NAN;
        const bool take = (dsq < best) | ((dsq == best) & (i < found));
        found ^= (found ^ i) & -static_cast<std::int32_t>(take);
        best = dsq < best ? dsq : best;
    };
    Range r;
    if (!incremental_ && RangeOf(p, 0, r)) {
        // The block of cells around p's cell nearly always holds the answer;
        // it is nine runs along z.
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::max(r.lo[a] - 1, 0);
            hi[a] = std::min(r.lo[a] + 1, n_[a] - 1);
        }
        for (int ix = lo[0]; ix <= hi[0]; ++ix)
            for (int iy = lo[1]; iy <= hi[1]; ++iy) {
                const std::size_t row =
                    (static_cast<std::size_t>(ix) * n_[1] + static_cast<std::size_t>(iy)) * n_[2];
                const auto end = static_cast<std::size_t>(start_[row + hi[2] + 1]);
                for (auto k = static_cast<std::size_t>(start_[row + lo[2]]); k < end; ++k)
                    consider(items_[k], itemPos_[k]);
            }
        // Every other crystal lies beyond one of the block's faces inside the
        // grid (a face on the grid's border has nothing beyond it).
        double reach = INFINITY;
        for (int a = 0; a < 3; ++a) {
            const double v = Component(p, a), o = Component(origin_, a);
            if (lo[a] > 0) reach = std::min(reach, v - (o + lo[a] * cell_));
            if (hi[a] < n_[a] - 1) reach = std::min(reach, o + (hi[a] + 1) * cell_ - v);
        }
        reach -= 1e-9 * (cell_ + scale_);
        if (reach > 0 && reach * reach > best) {
            index = found;
            return best;
        }
    }
    // Otherwise outwards from p until nothing nearer can be left.
    VisitNear(p, consider, [&] { return std::fmin(best, limitSq); });
    index = found;
    return best;
}

double TypicalSpacing(const std::vector<Crystal>& xls) {
    if (xls.empty()) return 1;
    Point3DFloat low = xls[0].center, high = low;
    for (const Crystal& xl : xls) {
        low = {InlineFmin(low.x, xl.center.x), InlineFmin(low.y, xl.center.y),
               InlineFmin(low.z, xl.center.z)};
        high = {InlineFmax(high.x, xl.center.x), InlineFmax(high.y, xl.center.y),
                InlineFmax(high.z, xl.center.z)};
    }
    const Point3DFloat e = high - low;
    const double n = static_cast<double>(xls.size());
    const double longest = std::max({e.x, e.y, e.z});
    // A flat or linear cloud: spread along its longest extent instead.
    const double volume = e.x * e.y * e.z;
    double s = volume > 0 ? std::cbrt(volume / n) : longest / std::cbrt(n);
    if (!(s > 0) || !std::isfinite(s)) s = 1;
    return s;
}

// ---- IndexSet ----------------------------------------------------------

void IndexSet::Reserve(std::size_t count) {
    words_.assign((count + 63) / 64, 0);
    top_.assign((words_.size() + 63) / 64, 0);
}

std::size_t IndexSet::Drain(std::int32_t* out) {
    std::size_t n = 0;
    for (std::size_t t = 0; t < top_.size(); ++t) {
        for (std::uint64_t topBits = top_[t]; topBits; topBits &= topBits - 1) {
            const std::size_t w = t * 64 + static_cast<std::size_t>(__builtin_ctzll(topBits));
            for (std::uint64_t bits = words_[w]; bits; bits &= bits - 1)
                out[n++] = static_cast<std::int32_t>(
                    w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
            words_[w] = 0;
        }
        top_[t] = 0;
    }
    return n;
}

}  // namespace korvale
