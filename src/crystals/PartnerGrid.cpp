#include "crystals/PartnerGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/Prefetch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(KORVALE_NO_WIDE_VECTORS)
#define KORVALE_WIDE_GRID 1
#include <immintrin.h>
#endif

namespace korvale {

namespace {

// Cells per reach along each axis: finer cells leave fewer points outside
// the reach to test, at more runs of cells per query.
constexpr double kCellsPerReach = 2;
// At most this many cells per point (the cells grow when the box is large
// for the number of points).
constexpr std::size_t kMaxCellsPerPoint = 8;

// Numbers the builds of all grids, so that a scratch's lists name the build
// they are of.
std::atomic<std::uint64_t> builds{0};

// Room past the last point of the cell-ordered copies, for the loads of
// eight lanes that run over a run's end (their lanes are not taken).
constexpr std::size_t kPadding = 7;

#if defined(KORVALE_WIDE_GRID)
bool WideGrid() {
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return wide;
}

// Per mask of eight lanes: the shuffle that packs the chosen 16-bit lanes
// side by side.
struct PackTable {
    alignas(16) std::uint8_t shuffle[256][16];
    constexpr PackTable() : shuffle() {
        for (int mask = 0; mask < 256; ++mask) {
            int out = 0;
            for (int lane = 0; lane < 8; ++lane) {
                if (!(mask >> lane & 1)) continue;
                shuffle[mask][2 * out] = static_cast<std::uint8_t>(2 * lane);
                shuffle[mask][2 * out + 1] = static_cast<std::uint8_t>(2 * lane + 1);
                ++out;
            }
            for (int q = 2 * out; q < 16; ++q) shuffle[mask][q] = 0x80;
        }
    }
};
constexpr PackTable kPack;

// The points of the runs (first and last + 1 of each, side by side) of the
// single-precision copies within their limit of p and of index below
// `before` (at least 1), their indices appended to lower from m on, eight
// points at a time; the new m. Writes up to eight entries past it.
__attribute__((target("avx2,popcnt"))) std::size_t ListLowerWide(
    const float* xs, const float* ys, const float* zs, const std::uint16_t* ids,
    const std::int32_t* runs, std::size_t runCount, const float* p, float limit,
    std::uint16_t before, std::uint16_t* lower, std::size_t m) {
    const __m256 px = _mm256_set1_ps(p[0]), py = _mm256_set1_ps(p[1]), pz = _mm256_set1_ps(p[2]),
                 limits = _mm256_set1_ps(limit);
    const __m128i highest = _mm_set1_epi16(static_cast<short>(before - 1)),
                  zero = _mm_setzero_si128();
    static constexpr int kInRun[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};
    for (std::size_t r = 0; r < runCount; ++r) {
        const auto last = static_cast<std::size_t>(runs[2 * r + 1]);
        for (auto j = static_cast<std::size_t>(runs[2 * r]); j < last; j += 8) {
            const __m256 dx = _mm256_sub_ps(px, _mm256_loadu_ps(xs + j));
            const __m256 dy = _mm256_sub_ps(py, _mm256_loadu_ps(ys + j));
            const __m256 dz = _mm256_sub_ps(pz, _mm256_loadu_ps(zs + j));
            const __m256 q = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
            const int within = _mm256_movemask_ps(_mm256_cmp_ps(q, limits, _CMP_LE_OQ));
            const __m128i id = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + j));
            // id <= before - 1, as unsigned 16-bit numbers.
            const __m128i isLower = _mm_cmpeq_epi16(_mm_min_epu16(id, highest), id);
            const int lowerIndex = _mm_movemask_epi8(_mm_packs_epi16(isLower, zero));
            const int keep = within & lowerIndex & kInRun[std::min<std::size_t>(last - j, 8)];
            const __m128i pack =
                _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[keep]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lower + m), _mm_shuffle_epi8(id, pack));
            // (A count with a short latency: the next store waits for it.)
            m += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(keep)));
        }
    }
    return m;
}
#endif

}  // namespace

void PartnerGrid::Build(const Point3DFloat* centres, std::size_t count, double reach) {
    centres_ = centres;
    count_ = count;
    build_ = ++builds;
    reach_ = reach;
    double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool finite = std::isfinite(reach) && reach > 0;
    for (std::size_t i = 0; i < count && finite; ++i) {
        const double v[3] = {centres[i].x, centres[i].y, centres[i].z};
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(v[a])) finite = false;
            low[a] = std::min(low[a], v[a]);
            high[a] = std::max(high[a], v[a]);
        }
    }
    flat_ = !finite || count == 0;
    if (flat_) return;

    double scale = 0;
    for (int a = 0; a < 3; ++a) scale = std::max({scale, std::fabs(low[a]), std::fabs(high[a])});
    // A query radius a little larger than the reach, so that rounding in the
    // distance computations can never leave out a point at the reach.
    slack_ = 1e-9 * (reach + scale);
    const double w = reach + slack_ + 1e-300;
    limit_ = w * w;

    const double budget = static_cast<double>(std::max<std::size_t>(count, 8) * kMaxCellsPerPoint);
    double s = reach / kCellsPerReach;
    for (;;) {
        double cells = 1;
        for (int a = 0; a < 3; ++a) cells *= std::floor((high[a] - low[a]) / s) + 1;
        if (cells <= budget) break;
        s *= 1.25;
    }
    cell_ = s;
    inv_ = 1 / s;
    for (int a = 0; a < 3; ++a) {
        origin_[a] = low[a];
        n_[a] = static_cast<int>(std::floor((high[a] - low[a]) / s) + 1);
    }

    const std::size_t cells = static_cast<std::size_t>(n_[0]) * n_[1] * n_[2];
    std::vector<std::size_t> cellOf(count);
    start_.assign(cells + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const Point3DFloat& c = centres[i];
        cellOf[i] =
            (static_cast<std::size_t>(Axis(c.x, 0)) * n_[1] + Axis(c.y, 1)) * n_[2] + Axis(c.z, 2);
        ++start_[cellOf[i] + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
    x_.assign(count + kPadding, 0);
    y_.assign(count + kPadding, 0);
    z_.assign(count + kPadding, 0);
    index_.assign(count + kPadding, 0);
    // In index order, so every cell lists its points by ascending index.
    for (std::size_t i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(fill[cellOf[i]]++);
        x_[slot] = centres[i].x;
        y_[slot] = centres[i].y;
        z_[slot] = centres[i].z;
        index_[slot] = static_cast<std::int32_t>(i);
    }
    BuildSingles(std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}));
}

void PartnerGrid::BuildSingles(double extent) {
    singles_ = count_ <= kMaxListedPoints;
    // A copy as single-precision offsets from the origin differs from the
    // exact offset by at most 2^-24 of the extent, and a difference of two
    // by that twice and its own rounding; so a pair within w is within
    // w + 2 delta in single precision (three axes: sqrt(3) < 2), its squared
    // distance rounded by at most 2^-22 of itself. The limit covers both,
    // rounded up: every pair within the double-precision limit passes it (a
    // few beyond it too, which the callers' exact distance test drops).
    const double w = reach_ + slack_ + 1e-300;
    const double delta = std::ldexp(extent + w, -22) + 1e-30;
    const double wide = (w + 2 * delta) * (w + 2 * delta) * (1 + std::ldexp(1.0, -20));
    singleLimit_ = static_cast<float>(wide);
    if (static_cast<double>(singleLimit_) < wide)
        singleLimit_ = std::nextafter(singleLimit_, INFINITY);
    // The other way round, a pair whose single-precision squared distance
    // is at most (w - 4 delta)^2, less its rounding, is within w - 2 delta,
    // far inside the double-precision limit: such pairs need no exact test.
    const double inner = w - 4 * delta;
    const double sure = inner > 0 ? inner * inner * (1 - std::ldexp(1.0, -20)) : -1;
    singleSure_ = static_cast<float>(sure);
    if (static_cast<double>(singleSure_) > sure)
        singleSure_ = std::nextafter(singleSure_, -INFINITY);
    const std::size_t room = count_ + kPadding;
    xf_.assign(room, 0);
    yf_.assign(room, 0);
    zf_.assign(room, 0);
    if (singles_) index16_.assign(room, 0);
    for (std::size_t slot = 0; slot < count_; ++slot) {
        xf_[slot] = static_cast<float>(x_[slot] - origin_[0]);
        yf_[slot] = static_cast<float>(y_[slot] - origin_[1]);
        zf_[slot] = static_cast<float>(z_[slot] - origin_[2]);
        if (singles_) index16_[slot] = static_cast<std::uint16_t>(index_[slot]);
    }
    if (singles_) return;
    // The large sets' queries scan the single-precision copies (half the
    // bytes from main memory); the few pairs near the limit take their
    // exact test from the centres.
    std::vector<double>().swap(x_);
    std::vector<double>().swap(y_);
    std::vector<double>().swap(z_);
}

int PartnerGrid::Axis(double v, int axis) const {
    // Truncation is the floor for the positive values that are not clamped.
    const double f = (v - origin_[axis]) * inv_;
    if (!(f > 0)) return 0;
    const double top = n_[axis] - 1;
    return f >= top ? static_cast<int>(top) : static_cast<int>(f);
}

double PartnerGrid::GapSquared(double v, int a, int k) const {
    const double lo = k == 0 ? -INFINITY : origin_[a] + k * cell_;
    const double hi = k == n_[a] - 1 ? INFINITY : origin_[a] + (k + 1) * cell_;
    double d = 0;
    if (v < lo)
        d = lo - v;
    else if (v > hi)
        d = v - hi;
    // Pruning must never drop a cell that rounding put just out of reach.
    d = std::max(0.0, d - slack_);
    return d * d;
}

template <class Visit>
void PartnerGrid::VisitRows(const Point3DFloat& p, Visit&& visit) const {
    const double v[3] = {p.x, p.y, p.z};
    const double w = reach_ + slack_ + 1e-300;
    int lo[3], hi[3];
    // Squared gaps from p to the rows of cells it reaches along each axis.
    constexpr int kMaxRows = 64;
    double gap[3][kMaxRows];
    bool prune = true;
    for (int a = 0; a < 3; ++a) {
        lo[a] = Axis(v[a] - w, a);
        hi[a] = Axis(v[a] + w, a);
    }
    for (int a = 0; a < 3; ++a) {
        if (hi[a] - lo[a] >= kMaxRows) prune = false;
        for (int k = lo[a]; prune && k <= hi[a]; ++k) gap[a][k - lo[a]] = GapSquared(v[a], a, k);
    }
    // The cells along z below and above p's own (their gaps grow away from
    // it, so the cells a row leaves out are the first and the last ones).
    const int own = Axis(v[2], 2);
    const int belowCount = prune ? own - lo[2] : 0, aboveCount = prune ? hi[2] - own : 0;
    const double* const below = gap[2];
    const double* const above = gap[2] + (prune ? own + 1 - lo[2] : 0);
    // Mostly at most two cells on either side: then their gaps are taken
    // two a side without a loop (a missing one is -inf, which never
    // counts).
    const bool twoEach = prune && belowCount <= 2 && aboveCount <= 2;
    double belowTwo[2] = {-INFINITY, -INFINITY}, aboveTwo[2] = {-INFINITY, -INFINITY};
    for (int k = 0; twoEach && k < belowCount; ++k) belowTwo[k] = below[k];
    for (int k = 0; twoEach && k < aboveCount; ++k) aboveTwo[k] = above[k];
    const double limit = limit_;
    // (Copies, as the visits' stores could otherwise change them.)
    const auto rowCells = static_cast<std::size_t>(n_[2]);
    const std::size_t rowsPerPlane = static_cast<std::size_t>(n_[1]) * rowCells;
    for (int ix = lo[0]; ix <= hi[0]; ++ix) {
        const double gx = prune ? gap[0][ix - lo[0]] : 0;
        if (gx > limit) continue;
        for (int iy = lo[1]; iy <= hi[1]; ++iy) {
            const double gxy = prune ? gx + gap[1][iy - lo[1]] : 0;
            if (gxy > limit) continue;
            int zlo = lo[2], zhi = hi[2];
            // The cells along z that the reach still touches over this row
            // (the gaps are below the true ones, so no point within reach
            // is left out).
            if (twoEach) {
#if defined(__SSE2__)
                // Both sides' tests at once: per side the number of its two
                // lanes set.
                static constexpr int kLanesSet[4] = {0, 1, 1, 2};
                const __m128d g = _mm_set1_pd(gxy), limits = _mm_set1_pd(limit);
                zlo += kLanesSet[_mm_movemask_pd(
                    _mm_cmpgt_pd(_mm_add_pd(g, _mm_loadu_pd(belowTwo)), limits))];
                zhi -= kLanesSet[_mm_movemask_pd(
                    _mm_cmpgt_pd(_mm_add_pd(g, _mm_loadu_pd(aboveTwo)), limits))];
#else
                zlo += (gxy + belowTwo[0] > limit) + (gxy + belowTwo[1] > limit);
                zhi -= (gxy + aboveTwo[0] > limit) + (gxy + aboveTwo[1] > limit);
#endif
            } else if (prune) {
                // (Counted over all of them: a loop that stops early costs
                // more in mispredicted branches.)
                for (int k = 0; k < belowCount; ++k) zlo += gxy + below[k] > limit;
                for (int k = 0; k < aboveCount; ++k) zhi -= gxy + above[k] > limit;
            }
            const std::size_t row = static_cast<std::size_t>(ix) * rowsPerPlane +
                                    static_cast<std::size_t>(iy) * rowCells;
            visit(row + static_cast<std::size_t>(zlo), row + static_cast<std::size_t>(zhi));
        }
    }
}

std::size_t PartnerGrid::Partners(std::size_t i, std::int32_t* index, double* squared,
                                  Scratch& scratch) const {
    const std::size_t m = PartnerIndices(i, index, squared, scratch);
    PartnerSquares(i, index, squared, m);
    return m;
}

void PartnerGrid::PartnerSquares(std::size_t i, const std::int32_t* index, double* squared,
                                 std::size_t count) const {
    // As the scan computes them (rather than carried along by index through
    // memory the size of the set while the candidates are ordered).
    const Point3DFloat p = centres_[i];
    for (std::size_t j = 0; j < count; ++j) {
        const Point3DFloat& c = centres_[static_cast<std::size_t>(index[j])];
        const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        squared[j] = dx * dx + dy * dy + dz * dz;
    }
}

std::size_t PartnerGrid::PartnerIndices(std::size_t i, std::int32_t* index, double* room,
                                        Scratch& scratch) const {
    const Point3DFloat p = centres_[i];
    double* const squared = room;
    std::size_t m = 0;
    if (flat_) {
        for (std::size_t k = i + 1; k < count_; ++k) index[m++] = static_cast<std::int32_t>(k);
        return m;
    }
    if (const std::uint16_t* const partner = ListedPartners(i, scratch, m)) {
        for (std::size_t j = 0; j < m; ++j) index[j] = partner[j];
        return m;
    }
    if (!singles_) {
        m = ScanSingles(p, i, index);
        Order(index, m, scratch);
        return m;
    }
    const double limit = limit_;
    const auto after = static_cast<std::int32_t>(i);
#if defined(__SSE2__)
    const __m128d px = _mm_set1_pd(p.x), py = _mm_set1_pd(p.y), pz = _mm_set1_pd(p.z),
                  limits = _mm_set1_pd(limit);
#endif
    const double* const xs = x_.data();
    const double* const ys = y_.data();
    const double* const zs = z_.data();
    const std::int32_t* const ids = index_.data();
    VisitRows(p, [&](std::size_t firstCell, std::size_t lastCell) {
        const auto first = static_cast<std::size_t>(start_[firstCell]);
        const auto last = static_cast<std::size_t>(start_[lastCell + 1]);
        // Written without branches on the tests (they are as likely as not).
        std::size_t j = first;
#if defined(__SSE2__)
        for (; j + 2 <= last; j += 2) {
            const __m128d dx = _mm_sub_pd(_mm_loadu_pd(xs + j), px);
            const __m128d dy = _mm_sub_pd(_mm_loadu_pd(ys + j), py);
            const __m128d dz = _mm_sub_pd(_mm_loadu_pd(zs + j), pz);
            const __m128d q =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
            const int within = _mm_movemask_pd(_mm_cmple_pd(q, limits));
            const std::int32_t k0 = ids[j], k1 = ids[j + 1];
            index[m] = k0;
            _mm_storel_pd(squared + m, q);
            m += static_cast<std::size_t>((k0 > after) & within);
            index[m] = k1;
            _mm_storeh_pd(squared + m, q);
            m += static_cast<std::size_t>((k1 > after) & (within >> 1));
        }
#endif
        for (; j < last; ++j) {
            const double dx = xs[j] - p.x, dy = ys[j] - p.y, dz = zs[j] - p.z;
            const double q = dx * dx + dy * dy + dz * dz;
            const std::int32_t k = ids[j];
            index[m] = k;
            squared[m] = q;
            m += static_cast<std::size_t>((k > after) & (q <= limit));
        }
    });
    Order(index, m, scratch);
    return m;
}

bool PartnerGrid::WithinLimit(const Point3DFloat& p, std::int32_t k) const {
    // As the double-precision scan computes it.
    const Point3DFloat& c = centres_[static_cast<std::size_t>(k)];
    const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
    return dx * dx + dy * dy + dz * dz <= limit_;
}

std::size_t PartnerGrid::ScanSingles(const Point3DFloat& p, std::size_t i,
                                     std::int32_t* index) const {
    // The points within the double-precision limit and of index above i:
    // those surely within it (or surely not) by their single-precision
    // distance, the rest (a band of relative width ~2^-20 round the limit)
    // by the exact test, so the candidates are those of the double scan.
    const float pf[3] = {static_cast<float>(p.x - origin_[0]), static_cast<float>(p.y - origin_[1]),
                         static_cast<float>(p.z - origin_[2])};
    const float wide = singleLimit_, sure = singleSure_;
    const auto after = static_cast<std::int32_t>(i);
    const float* const xs = xf_.data();
    const float* const ys = yf_.data();
    const float* const zs = zf_.data();
    const std::int32_t* const ids = index_.data();
    std::size_t m = 0;
#if defined(__SSE2__)
    const __m128 px = _mm_set1_ps(pf[0]), py = _mm_set1_ps(pf[1]), pz = _mm_set1_ps(pf[2]),
                 wides = _mm_set1_ps(wide), sures = _mm_set1_ps(sure);
    const __m128i afters = _mm_set1_epi32(after);
#endif
    VisitRows(p, [&](std::size_t firstCell, std::size_t lastCell) {
        const auto first = static_cast<std::size_t>(start_[firstCell]);
        const auto last = static_cast<std::size_t>(start_[lastCell + 1]);
        std::size_t j = first;
#if defined(__SSE2__)
        for (; j + 4 <= last; j += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + j), px);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + j), py);
            const __m128 dz = _mm_sub_ps(_mm_loadu_ps(zs + j), pz);
            const __m128 q =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            const __m128i id = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + j));
            const int later = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(id, afters)));
            const int in = _mm_movemask_ps(_mm_cmple_ps(q, sures)) & later;
            int near = _mm_movemask_ps(_mm_cmple_ps(q, wides)) & later & ~in;
            // Written without branches on the sure ones (they are as likely
            // as not); the near ones are rare.
            for (int lane = 0; lane < 4; ++lane) {
                index[m] = ids[j + static_cast<std::size_t>(lane)];
                m += static_cast<std::size_t>(in >> lane & 1);
            }
            for (; near; near &= near - 1) {
                const std::int32_t k =
                    ids[j + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(near)))];
                if (WithinLimit(p, k)) index[m++] = k;
            }
        }
#endif
        for (; j < last; ++j) {
            const float dx = xs[j] - pf[0], dy = ys[j] - pf[1], dz = zs[j] - pf[2];
            const float q = dx * dx + dy * dy + dz * dz;
            const std::int32_t k = ids[j];
            if (k <= after || q > wide) continue;
            if (q <= sure || WithinLimit(p, k)) index[m++] = k;
        }
    });
    return m;
}

const std::uint16_t* PartnerGrid::ListedPartners(std::size_t i, Scratch& scratch,
                                                 std::size_t& count) const {
    count = 0;
    if (flat_ || !scratch.inOrder) return nullptr;
    if (scratch.listed != build_) {
        scratch.listed = build_;
        if (!ListAll(scratch)) scratch.first.clear();
    }
    if (scratch.first.empty()) return nullptr;
    const auto from = static_cast<std::size_t>(scratch.first[i]);
    count = static_cast<std::size_t>(scratch.first[i + 1]) - from;
    return scratch.partner.data() + from;
}

void PartnerGrid::Prefetch(std::size_t i, const Scratch& scratch) const {
    if (flat_ || i >= count_ || (scratch.listed == build_ && !scratch.first.empty())) return;
    VisitRows(centres_[i], [&](std::size_t firstCell, std::size_t lastCell) {
        const auto first = static_cast<std::size_t>(start_[firstCell]);
        const auto last = static_cast<std::size_t>(start_[lastCell + 1]);
        if (first == last) return;
        if (singles_) {
            PrefetchBytes(x_.data() + first, x_.data() + last);
            PrefetchBytes(y_.data() + first, y_.data() + last);
            PrefetchBytes(z_.data() + first, z_.data() + last);
        } else {
            PrefetchBytes(xf_.data() + first, xf_.data() + last);
            PrefetchBytes(yf_.data() + first, yf_.data() + last);
            PrefetchBytes(zf_.data() + first, zf_.data() + last);
        }
        PrefetchBytes(index_.data() + first, index_.data() + last);
    });
}

bool PartnerGrid::ListAll(Scratch& scratch) const {
    // About how many pairs there are: each point with the points of its
    // cell's density within the reach, half of them of higher index.
    const std::size_t cells = start_.size() - 1;
    double alike = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        const double n = start_[c + 1] - start_[c];
        alike += n * n;
    }
    if (count_ > kMaxListedPoints) return false;
    const double perCell = reach_ / cell_;
    if (alike * (2.1 * perCell * perCell * perCell) > static_cast<double>(kMaxListed)) return false;

    // The points in index order, each with the points of lower index: every
    // pair is found once, by its higher index k, and put at the end of its
    // lower point's list, which so grows in index order.
    scratch.higherFirst.resize(count_ + 1);
    if (scratch.lower.size() < count_) scratch.lower.resize(count_);
    std::int32_t* const higherFirst = scratch.higherFirst.data();
    std::uint16_t* lower = scratch.lower.data();
    const double limit = limit_;
    const double* const xs = x_.data();
    const double* const ys = y_.data();
    const double* const zs = z_.data();
    const std::int32_t* const ids = index_.data();
    const std::int32_t* const start = start_.data();
#if defined(KORVALE_WIDE_GRID)
    const bool wide = WideGrid() && singles_;
    // Room for the most runs of cells a query visits (one per row of cells
    // along z: at most span rows along x and y each), once for all queries.
    const double span = std::floor(2 * (reach_ + slack_ + 1e-300) * inv_) + 3;
    const auto rows =
        static_cast<std::size_t>(std::min<double>(n_[0], span) * std::min<double>(n_[1], span));
    if (wide && scratch.runs.size() < 2 * rows + 2) scratch.runs.resize(2 * rows + 2);
    std::int32_t* const runs = scratch.runs.data();
#endif
    std::size_t m = 0;
    for (std::size_t k = 0; k < count_; ++k) {
        higherFirst[k] = static_cast<std::int32_t>(m);
        // Room for every lower point, and the eight writes past them.
        if (scratch.lower.size() < m + k + 8) {
            if (m + k > 2 * kMaxListed + count_) return false;
            scratch.lower.resize(std::max(2 * scratch.lower.size(), m + k + 8));
            lower = scratch.lower.data();
        }
        const Point3DFloat p = centres_[k];
#if defined(KORVALE_WIDE_GRID)
        if (wide) {
            if (k == 0) continue;  // no point of lower index
            const float pf[3] = {static_cast<float>(p.x - origin_[0]),
                                 static_cast<float>(p.y - origin_[1]),
                                 static_cast<float>(p.z - origin_[2])};
            // The runs of points first, then one vector loop over them.
            std::size_t runCount = 0;
            VisitRows(p, [&](std::size_t firstCell, std::size_t lastCell) {
                const std::int32_t first = start[firstCell], last = start[lastCell + 1];
                // Empty runs are written over (without a branch).
                runs[2 * runCount] = first;
                runs[2 * runCount + 1] = last;
                runCount += first != last;
            });
            m = ListLowerWide(xf_.data(), yf_.data(), zf_.data(), index16_.data(), runs, runCount,
                              pf, singleLimit_, static_cast<std::uint16_t>(k), lower, m);
            continue;
        }
#endif
#if defined(__SSE2__)
        const __m128d px = _mm_set1_pd(p.x), py = _mm_set1_pd(p.y), pz = _mm_set1_pd(p.z),
                      limits = _mm_set1_pd(limit);
#endif
        VisitRows(p, [&](std::size_t firstCell, std::size_t lastCell) {
            const auto first = static_cast<std::size_t>(start[firstCell]);
            const auto last = static_cast<std::size_t>(start[lastCell + 1]);
            const auto before = static_cast<std::int32_t>(k);
            // The whole runs of cells, keeping the points of lower index
            // (fewer tests would leave more, shorter loops).
            std::size_t j = first;
#if defined(__SSE2__)
            for (; j + 2 <= last; j += 2) {
                const __m128d dx = _mm_sub_pd(px, _mm_loadu_pd(xs + j));
                const __m128d dy = _mm_sub_pd(py, _mm_loadu_pd(ys + j));
                const __m128d dz = _mm_sub_pd(pz, _mm_loadu_pd(zs + j));
                const __m128d q = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)),
                                             _mm_mul_pd(dz, dz));
                const int within = _mm_movemask_pd(_mm_cmple_pd(q, limits));
                const std::int32_t i0 = ids[j], i1 = ids[j + 1];
                lower[m] = static_cast<std::uint16_t>(i0);
                m += static_cast<std::size_t>((i0 < before) & within);
                lower[m] = static_cast<std::uint16_t>(i1);
                m += static_cast<std::size_t>((i1 < before) & (within >> 1));
            }
#endif
            for (; j < last; ++j) {
                const double dx = p.x - xs[j], dy = p.y - ys[j], dz = p.z - zs[j];
                const double q = dx * dx + dy * dy + dz * dz;
                lower[m] = static_cast<std::uint16_t>(ids[j]);
                m += static_cast<std::size_t>((ids[j] < before) & (q <= limit));
            }
        });
    }
    higherFirst[count_] = static_cast<std::int32_t>(m);

    // The pairs by their lower index, each list in the order of the higher.
    scratch.first.assign(count_ + 1, 0);
    std::int32_t* const first = scratch.first.data();
    for (std::size_t e = 0; e < m; ++e) ++first[lower[e] + 1];
    for (std::size_t i = 0; i < count_; ++i) first[i + 1] += first[i];
    scratch.fill.assign(scratch.first.begin(), scratch.first.end() - 1);
    if (scratch.partner.size() < m) scratch.partner.resize(m);
    std::int32_t* const fill = scratch.fill.data();
    std::uint16_t* const partner = scratch.partner.data();
    for (std::size_t k = 0; k < count_; ++k) {
        const auto to = static_cast<std::size_t>(higherFirst[k + 1]);
        for (auto e = static_cast<std::size_t>(higherFirst[k]); e < to; ++e) {
            const auto at = static_cast<std::size_t>(fill[lower[e]]++);
            partner[at] = static_cast<std::uint16_t>(k);
        }
    }
    return true;
}

void PartnerGrid::Order(std::int32_t* index, std::size_t count, Scratch& scratch) const {
    if (count <= 24) {
        for (std::size_t j = 1; j < count; ++j) {
            const std::int32_t k = index[j];
            std::size_t t = j;
            for (; t > 0 && index[t - 1] > k; --t) index[t] = index[t - 1];
            index[t] = k;
        }
        return;
    }
    // Three levels of bits: per index, per word of 64 indices, per 64 such
    // words. The scan reads only the words the query set below a third
    // level of a few words (one per 2^18 indices), so it costs in the
    // candidates, not in the points of the set.
    if (scratch.words.size() * 64 < count_) {
        scratch.words.assign((count_ + 63) / 64, 0);
        scratch.top.assign((scratch.words.size() + 63) / 64, 0);
        scratch.third.assign((scratch.top.size() + 63) / 64, 0);
    }
    std::uint64_t* const words = scratch.words.data();
    std::uint64_t* const top = scratch.top.data();
    std::uint64_t* const third = scratch.third.data();
    for (std::size_t j = 0; j < count; ++j) {
        const auto u = static_cast<std::uint32_t>(index[j]);
        words[u >> 6] |= std::uint64_t{1} << (u & 63);
        top[u >> 12] |= std::uint64_t{1} << ((u >> 6) & 63);
        third[u >> 18] |= std::uint64_t{1} << ((u >> 12) & 63);
    }
    std::size_t n = 0;
    for (std::size_t h = 0; h < scratch.third.size(); ++h) {
        for (std::uint64_t thirdBits = third[h]; thirdBits; thirdBits &= thirdBits - 1) {
            const std::size_t t = h * 64 + static_cast<std::size_t>(__builtin_ctzll(thirdBits));
            for (std::uint64_t topBits = top[t]; topBits; topBits &= topBits - 1) {
                const std::size_t w = t * 64 + static_cast<std::size_t>(__builtin_ctzll(topBits));
                std::uint64_t bits = words[w];
                words[w] = 0;
                // The first three without a branch (most words hold no
                // more); past the last set bit they write one entry that
                // stays unused.
                for (int step = 0; step < 3; ++step) {
                    const std::size_t k =
                        w * 64 +
                        static_cast<std::size_t>(__builtin_ctzll(bits | std::uint64_t{1} << 63));
                    index[n] = static_cast<std::int32_t>(k);
                    n += bits != 0;
                    bits &= bits - 1;
                }
                for (; bits; bits &= bits - 1) {
                    const std::size_t k = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                    index[n++] = static_cast<std::int32_t>(k);
                }
            }
            top[t] = 0;
        }
        third[h] = 0;
    }
}

}  // namespace korvale
