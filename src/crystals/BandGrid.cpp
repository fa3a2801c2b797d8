#include "crystals/BandGrid.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The smallest (distance, index) pair so far, without branches on the
// comparisons (which crystal wins is hard to foresee).
struct Nearest {
    double best = INFINITY;
    std::int32_t found = -1;

    // Not a number for the skipped crystal: it fails every comparison.
    void Take(double dsq, std::int32_t i) {
        const bool take = (dsq < best) | ((dsq == best) & (i < found));
        found ^= (found ^ i) & -static_cast<std::int32_t>(take);
        best = dsq < best ? dsq : best;
    }
    void Consider(const Point3DFloat& p, std::int32_t skip, std::int32_t i, const Point3DFloat& c) {
        const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        Take(i != skip ? dx * dx + dy * dy + dz * dz : NAN, i);
    }
};

#if defined(__SSE2__)
// The squared distances from p of two centres at a time, each lane with the
// scalar's operations in the scalar's order.
struct PairDistances {
    __m128d px, py, pz;

    explicit PairDistances(const Point3DFloat& p)
        : px(_mm_set1_pd(p.x)), py(_mm_set1_pd(p.y)), pz(_mm_set1_pd(p.z)) {}
    // Those of c[0] and c[1].
    __m128d Of(const Point3DFloat* c) const {
        const __m128d a = _mm_loadu_pd(&c[0].x), b = _mm_loadu_pd(&c[1].x);
        const __m128d dx = _mm_sub_pd(_mm_unpacklo_pd(a, b), px);
        const __m128d dy = _mm_sub_pd(_mm_unpackhi_pd(a, b), py);
        const __m128d dz = _mm_sub_pd(_mm_loadh_pd(_mm_load_sd(&c[0].z), &c[1].z), pz);
        return _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    }
};

// Nearest, two candidates at a time: lane by lane the same rule, the indices
// held as doubles (exact for every int32).
struct NearestPairs {
    PairDistances distances;
    __m128d skip;
    __m128d best = _mm_set1_pd(INFINITY), found = _mm_set1_pd(-1);

    NearestPairs(const Point3DFloat& p, std::int32_t skipIndex)
        : distances(p), skip(_mm_set1_pd(skipIndex)) {}
    void Consider(const Point3DFloat* c, const std::int32_t* ids) {
        const __m128d id = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ids)));
        // All bits set, a not-a-number, for the skipped crystal.
        const __m128d dsq = _mm_or_pd(distances.Of(c), _mm_cmpeq_pd(id, skip));
        const __m128d take = _mm_or_pd(
            _mm_cmplt_pd(dsq, best), _mm_and_pd(_mm_cmpeq_pd(dsq, best), _mm_cmplt_pd(id, found)));
        found = _mm_or_pd(_mm_and_pd(take, id), _mm_andnot_pd(take, found));
        // dsq < best ? dsq : best, as minpd picks.
        best = _mm_min_pd(dsq, best);
    }
    // Both lanes' answers into `into`: the smallest pair wins, whatever the
    // order (neither takes an infinite distance, so an empty lane is
    // (inf, -1) and loses).
    void Into(Nearest& into) const {
        double b[2], f[2];
        _mm_storeu_pd(b, best);
        _mm_storeu_pd(f, found);
        for (int l = 0; l < 2; ++l) {
            const auto i = static_cast<std::int32_t>(f[l]);
            if (b[l] < into.best || (b[l] == into.best && i < into.found)) {
                into.best = b[l];
                into.found = i;
            }
        }
    }
};
#endif

}  // namespace

double BandGrid::NearestSquared(const Point3DFloat& p, std::int32_t skip,
                                std::int32_t& index) const {
    return NearestSquaredUpTo(p, skip, index, [] { return INFINITY; });
}

template <class Limit>
double BandGrid::NearestSquaredUpTo(const Point3DFloat& p, std::int32_t skip, std::int32_t& index,
                                    Limit&& limitSq) const {
    // The smallest (distance, index) pair of the block, the same whatever
    // the order of the candidates.
    Nearest nearest;
#if defined(__SSE2__)
    NearestPairs pairs(p, skip);
    const double reach =
        VisitBlockRuns(p, [&](const Point3DFloat* pos, const std::int32_t* ids, std::size_t count) {
            std::size_t k = 0;
            for (; k + 1 < count; k += 2) pairs.Consider(pos + k, ids + k);
            if (k < count) nearest.Consider(p, skip, ids[k], pos[k]);
        });
    pairs.Into(nearest);
#else
    const double reach = VisitBlock(
        p, [&](std::int32_t i, const Point3DFloat& c) { nearest.Consider(p, skip, i, c); });
#endif
    if (reach > nearest.best) {
        index = nearest.found;
        return nearest.best;
    }
    return grid_.NearestSquared(p, skip, index, limitSq());
}

double BandGrid::NearestSquaredWithin(const Point3DFloat& p, std::int32_t skip, std::int32_t& index,
                                      const std::function<double()>& limitSq) const {
    return NearestSquaredUpTo(p, skip, index, limitSq);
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
