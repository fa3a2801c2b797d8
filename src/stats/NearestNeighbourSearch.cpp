/*
 * Feeds the candidates of a grid block into one crystal's running search, which keeps the nearest
 * centre and the smallest gap between spheres. ConsiderBlock picks the path at run time: four
 * candidates per step where AVX2 kernels are on, otherwise one Consider call per candidate. Both
 * only tighten what the search already holds, so blocks can be taken one after another into the
 * same search.
 */
#include "stats/NearestNeighbourSearch.h"

#include "core/WideVectors.h"
#if defined(KORVALE_AVX2_KERNELS)
#include <immintrin.h>
#endif

namespace korvale {

namespace {

#if defined(KORVALE_AVX2_KERNELS)
// The target attribute permits AVX2 in this function alone, so a caller must first check the
// processor. There is no border argument because every root is taken; a gap above the border may
// therefore be recorded here that Consider would pass over.
__attribute__((target("avx2"))) void ConsiderBlockWide(NeighbourSearch& search,
                                                       const BandGrid::Copies& c,
                                                       const BandGrid::Block& block,
                                                       const Point3DFloat& p, double ri,
                                                       std::int32_t self) {
    const __m256d px = _mm256_set1_pd(p.x), py = _mm256_set1_pd(p.y), pz = _mm256_set1_pd(p.z);
    const __m256d radius = _mm256_set1_pd(ri), skip = _mm256_set1_pd(self);
    const __m256d nan = _mm256_set1_pd(NAN);
    // Per lane the nearest (distance, index as a double: exact for every
    // int32) and the smallest gap. A lane left out has a distance that is
    // not a number: it fails every comparison, and minpd keeps the other.
    __m256d best = _mm256_set1_pd(INFINITY), found = _mm256_set1_pd(-1);
    __m256d gap = _mm256_set1_pd(INFINITY);
    for (int r = 0; r < block.runs; ++r) {
        const std::size_t last = block.last[r];
        // Loads are always four wide, so the arrays must be readable up to three entries past
        // `last`. With 6 entries the second step has last - k = 2, and only lanes 0 and 1 are
        // kept.
        for (std::size_t k = block.first[r]; k < last; k += 4) {
            const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(c.x + k), px);
            const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(c.y + k), py);
            const __m256d dz = _mm256_sub_pd(_mm256_loadu_pd(c.z + k), pz);
            __m256d dsq = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                        _mm256_mul_pd(dz, dz));
            const __m256d id =
                _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.ids + k)));
            // Every step masked: a branch for the run's tail would be hard
            // to foresee.
            const __m256d keep =
                _mm256_and_pd(_mm256_cmp_pd(id, skip, _CMP_NEQ_OQ),
                              _mm256_castsi256_pd(_mm256_cmpgt_epi64(
                                  _mm256_set1_epi64x(static_cast<long long>(last - k)),
                                  _mm256_set_epi64x(3, 2, 1, 0))));
            dsq = _mm256_blendv_pd(nan, dsq, keep);
            // Must be computed before `best` is updated, since it compares with the old minimum.
            const __m256d take = _mm256_or_pd(_mm256_cmp_pd(dsq, best, _CMP_LT_OQ),
                                              _mm256_and_pd(_mm256_cmp_pd(dsq, best, _CMP_EQ_OQ),
                                                            _mm256_cmp_pd(id, found, _CMP_LT_OQ)));
            found = _mm256_blendv_pd(found, id, take);
            // Operand order matters: minpd returns its second operand when either is not a number,
            // so the running value goes second, here and for `gap`.
            best = _mm256_min_pd(dsq, best);
            const __m256d g =
                _mm256_sub_pd(_mm256_sub_pd(_mm256_sqrt_pd(dsq), radius), _mm256_loadu_pd(c.r + k));
            gap = _mm256_min_pd(g, gap);
        }
    }
    double b[4], f[4], g[4];
    _mm256_storeu_pd(b, best);
    _mm256_storeu_pd(f, found);
    _mm256_storeu_pd(g, gap);
    // A lane that met no candidate still holds infinity and -1, which changes nothing in the
    // search.
    for (int l = 0; l < 4; ++l) {
        const auto i = static_cast<std::int32_t>(f[l]);
        if (b[l] < search.best || (b[l] == search.best && i < search.nearest)) {
            search.best = b[l];
            search.nearest = i;
        }
        // Kept apart from the nearest: with ri = 1, a sphere of radius 0.5 at distance 3 leaves
        // gap 1.5, one of radius 2 at distance 4 leaves 1.
        if (g[l] < search.gap) search.gap = g[l];
    }
}
#endif

}  // namespace

void ConsiderBlock(NeighbourSearch& search, const BandGrid::Copies& c, const BandGrid::Block& block,
                   const Point3DFloat& p, double ri, double border, std::int32_t self) {
#if defined(KORVALE_AVX2_KERNELS)
    if (Avx2Kernels()) {
        ConsiderBlockWide(search, c, block, p, ri, self);
        return;
    }
#endif
    for (int r = 0; r < block.runs; ++r)
        for (std::size_t k = block.first[r]; k < block.last[r]; ++k)
            if (c.ids[k] != self)
                search.Consider(p, ri, border, c.ids[k], Point3DFloat(c.x[k], c.y[k], c.z[k]),
                                c.r[k]);
}

}  // namespace korvale
