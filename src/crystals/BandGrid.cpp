#include "crystals/BandGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/WideVectors.h"
#if defined(KORVALE_AVX2_KERNELS)
#include <immintrin.h>
#endif

namespace korvale {

void BandGrid::Build(const std::vector<Crystal>& xls, double cellSize) {
    grid_.Build(xls, cellSize);
    MakeBands(nullptr);
}

void BandGrid::MakeBands(const std::vector<Crystal>* xls) {
    const int nx = grid_.n_[0], ny = grid_.n_[1], nz = grid_.n_[2];
    const std::int32_t* const start = grid_.start_.data();
    bandStart_.resize(static_cast<std::size_t>(nx + 2) * ny * (nz + 1));
    origin_[0] = grid_.origin_.x;
    origin_[1] = grid_.origin_.y;
    origin_[2] = grid_.origin_.z;
    for (int a = 0; a < 3; ++a) top_[a] = grid_.n_[a] - 1;
    inv_ = grid_.inv_;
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
    // A point classed into a cell lies at least a cell's width from the
    // faces of the block around it, less the rounding that the searches'
    // own slack (1e-9 of the cell and coordinate size) allows for, taken
    // twice here.
    const double margin = 2e-9 * (grid_.cell_ + grid_.scale_);
    const double low = grid_.cell_ - margin;
    blockReachLow_ = !grid_.flat_ && low > 0 ? low * low : 0;
    cubeInBlockBelow_ = !grid_.flat_ && low > 0 ? low : 0;
    // The padding past the end is read (and left out) by the vector code,
    // and written over by the copying below. A grid built again keeps its
    // room (and the old values until they are written over).
    constexpr std::size_t kChunk = 4;
    static_assert(kChunk > kPad);
    bandX_.resize(total + kChunk);
    bandY_.resize(total + kChunk);
    bandZ_.resize(total + kChunk);
    bandIndex_.resize(total + kChunk);
    if (xls)
        bandR_.resize(total + kChunk);
    else
        bandR_.clear();
    // The grid's entries side by side first (with padding to read from).
    const std::size_t count = grid_.items_.size();
    itemX_.resize(count + kChunk);
    itemY_.resize(count + kChunk);
    itemZ_.resize(count + kChunk);
    itemIndex_.resize(count + kChunk);
    itemR_.resize(xls ? count + kChunk : 0);
    for (std::size_t k = 0; k < count; ++k) {
        const Point3DFloat& c = grid_.itemPos_[k];
        itemX_[k] = c.x;
        itemY_[k] = c.y;
        itemZ_[k] = c.z;
        itemIndex_[k] = grid_.items_[k];
        if (xls) itemR_[k] = (*xls)[static_cast<std::size_t>(grid_.items_[k])].r;
    }
    // Then every cell's entries (a few) into each band that holds it, four
    // at a time whatever their number, the next cell's writing over the
    // rest: cells hold too few, and too unforeseeably many, for a loop per
    // entry to run without missed branches.
    auto copy = [](double* to, const double* from, std::size_t n) {
        std::memcpy(to, from, kChunk * sizeof(double));
        for (std::size_t k = kChunk; k < n; k += kChunk)
            std::memcpy(to + k, from + k, kChunk * sizeof(double));
    };
    auto copyIds = [](std::int32_t* to, const std::int32_t* from, std::size_t n) {
        std::memcpy(to, from, kChunk * sizeof(std::int32_t));
        for (std::size_t k = kChunk; k < n; k += kChunk)
            std::memcpy(to + k, from + k, kChunk * sizeof(std::int32_t));
    };
    std::size_t t = 0;
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y) {
            const std::size_t lo = (static_cast<std::size_t>(x) * ny + std::max(y - 1, 0)) * nz;
            const std::size_t hi =
                (static_cast<std::size_t>(x) * ny + std::min(y + 1, ny - 1)) * nz;
            for (int z = 0; z < nz; ++z)
                for (std::size_t col = lo; col <= hi; col += nz) {
                    const auto from = static_cast<std::size_t>(start[col + z]);
                    const auto n = static_cast<std::size_t>(start[col + z + 1]) - from;
                    copy(bandX_.data() + t, itemX_.data() + from, n);
                    copy(bandY_.data() + t, itemY_.data() + from, n);
                    copy(bandZ_.data() + t, itemZ_.data() + from, n);
                    copyIds(bandIndex_.data() + t, itemIndex_.data() + from, n);
                    if (xls) copy(bandR_.data() + t, itemR_.data() + from, n);
                    t += n;
                }
        }
}

namespace {

#if defined(KORVALE_AVX2_KERNELS)
// Four centres' squared distances from p at a time, each lane with the
// plain form's operations in its order (no fused multiply-add).
struct WideDistances {
    __m256d px, py, pz;

    __attribute__((target("avx2"))) explicit WideDistances(const Point3DFloat& p)
        : px(_mm256_set1_pd(p.x)), py(_mm256_set1_pd(p.y)), pz(_mm256_set1_pd(p.z)) {}
    __attribute__((target("avx2"))) __m256d Of(const BandGrid::Copies& c, std::size_t k) const {
        const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(c.x + k), px);
        const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(c.y + k), py);
        const __m256d dz = _mm256_sub_pd(_mm256_loadu_pd(c.z + k), pz);
        return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                             _mm256_mul_pd(dz, dz));
    }
};

// All ones in the lanes of the first `count` entries (all four from 4 on).
__attribute__((target("avx2"))) inline __m256d FirstLanes(std::size_t count) {
    return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(count)),
                                                  _mm256_set_epi64x(3, 2, 1, 0)));
}

__attribute__((target("avx2"))) double MinSquaredWide(const BandGrid::Copies& c,
                                                      const BandGrid::Block& b,
                                                      const Point3DFloat& p) {
    const WideDistances distances(p);
    const __m256d inf = _mm256_set1_pd(INFINITY);
    __m256d best = inf;
    // One loop per run, every step masked: a run's length is hard to
    // foresee, and a second loop for its tail would cost a second branch.
    for (int r = 0; r < b.runs; ++r) {
        const std::size_t last = b.last[r];
        for (std::size_t k = b.first[r]; k < last; k += 4)
            best = _mm256_min_pd(_mm256_blendv_pd(inf, distances.Of(c, k), FirstLanes(last - k)),
                                 best);
    }
    const __m128d half = _mm_min_pd(_mm256_castpd256_pd128(best), _mm256_extractf128_pd(best, 1));
    return _mm_cvtsd_f64(_mm_min_sd(half, _mm_unpackhi_pd(half, half)));
}

__attribute__((target("avx2"))) std::size_t CountWithinWide(const BandGrid::Copies& c,
                                                            const BandGrid::Block& b,
                                                            const Point3DFloat& p, double limit) {
    const WideDistances distances(p);
    const __m256d within = _mm256_set1_pd(limit);
    __m256i count = _mm256_setzero_si256();
    // A lane that counts is all ones, -1 (every step masked, as above).
    for (int r = 0; r < b.runs; ++r) {
        const std::size_t last = b.last[r];
        for (std::size_t k = b.first[r]; k < last; k += 4)
            count = _mm256_sub_epi64(
                count,
                _mm256_castpd_si256(_mm256_and_pd(
                    _mm256_cmp_pd(distances.Of(c, k), within, _CMP_LE_OQ), FirstLanes(last - k))));
    }
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(count), _mm256_extracti128_si256(count, 1));
    return static_cast<std::size_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
}
#endif

// The squared distance of centre k from p: dx² + dy² + dz², summed in that
// order, dx the centre's x less p's.
inline double SquaredFrom(const double* x, const double* y, const double* z, std::size_t k,
                          const Point3DFloat& p) {
    const double dx = x[k] - p.x, dy = y[k] - p.y, dz = z[k] - p.z;
    return dx * dx + dy * dy + dz * dz;
}

// The plain forms: the same values (a minimum and a count do not depend
// on the order of the candidates).
double MinSquaredPlain(const BandGrid::Copies& c, const BandGrid::Block& b, const Point3DFloat& p) {
    double best = INFINITY;
    for (int r = 0; r < b.runs; ++r)
        for (std::size_t k = b.first[r]; k < b.last[r]; ++k) {
            const double dsq = SquaredFrom(c.x, c.y, c.z, k, p);
            best = dsq < best ? dsq : best;
        }
    return best;
}

std::size_t CountWithinPlain(const BandGrid::Copies& c, const BandGrid::Block& b,
                             const Point3DFloat& p, double limit) {
    std::size_t count = 0;
    for (int r = 0; r < b.runs; ++r)
        for (std::size_t k = b.first[r]; k < b.last[r]; ++k)
            count += static_cast<std::size_t>(SquaredFrom(c.x, c.y, c.z, k, p) <= limit);
    return count;
}

}  // namespace

bool BandGrid::BlockNearestSquared(const Point3DFloat& p, double& best) const {
    Block block;
    if (!BlockAround(p, block)) return false;
#if defined(KORVALE_AVX2_KERNELS)
    best =
        Avx2Kernels() ? MinSquaredWide(Entries(), block, p) : MinSquaredPlain(Entries(), block, p);
#else
    best = MinSquaredPlain(Entries(), block, p);
#endif
    return Settles(p, block, best);
}

double BandGrid::NearestSquared(const Point3DFloat& p, std::int32_t skip,
                                std::int32_t& index) const {
    // The smallest (distance, index) pair of the block, the same whatever
    // the order of the candidates.
    Block block;
    if (BlockAround(p, block)) {
        const Copies c = Entries();
        double best = INFINITY;
        std::int32_t found = -1;
        for (int r = 0; r < block.runs; ++r)
            for (std::size_t k = block.first[r]; k < block.last[r]; ++k) {
                const std::int32_t i = c.ids[k];
                if (i == skip) continue;
                const double dsq = SquaredFrom(c.x, c.y, c.z, k, p);
                if (dsq < best || (dsq == best && i < found)) {
                    best = dsq;
                    found = i;
                }
            }
        if (Settles(p, block, best)) {
            index = found;
            return best;
        }
    }
    return grid_.NearestSquared(p, skip, index);
}

std::size_t BandGrid::CountWithin(const Point3DFloat& p, double w, double limit) const {
    Block block;
    if (BlockAround(p, block) && CubeInBlock(p, w, block.cell)) {
#if defined(KORVALE_AVX2_KERNELS)
        if (Avx2Kernels()) return CountWithinWide(Entries(), block, p, limit);
#endif
        return CountWithinPlain(Entries(), block, p, limit);
    }
    std::size_t n = 0;
    grid_.VisitCube(
        p, w,
        [&](std::int32_t, const Point3DFloat& q) {
            const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            n += static_cast<std::size_t>(dx * dx + dy * dy + dz * dz <= limit);
        },
        true);
    return n;
}

}  // namespace korvale
