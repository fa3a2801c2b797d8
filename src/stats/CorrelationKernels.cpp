// The vector code of the pair sums: SSE2 everywhere, AVX2 beside it where
// the processor has it (chosen at run time; KORVALE_NO_WIDE_VECTORS builds
// the SSE2 code alone, for testing it on processors with AVX2). Every
// variant makes the same values with the same operations in the same order.
#include "stats/CorrelationKernels.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/WideVectors.h"
#if defined(KORVALE_AVX2_KERNELS)
#define KORVALE_WIDE_VECTORS 1
#include <immintrin.h>
#endif

namespace korvale::cf {

// Whether the processor runs AVX2 code (asked once).
bool WideVectors() { return Avx2Kernels(); }

namespace {

#if defined(__SSE2__)
// Two neighbouring counts grown by the lanes of two masks (all ones is -1).
inline void CountLanes(long* sum, __m128d a, __m128d b) {
    if constexpr (sizeof(long) == 8) {
        auto* const at = reinterpret_cast<__m128i*>(sum);
        _mm_storeu_si128(at, _mm_sub_epi64(_mm_sub_epi64(_mm_loadu_si128(at), _mm_castpd_si128(a)),
                                           _mm_castpd_si128(b)));
    } else {
        const int first = _mm_movemask_pd(a), second = _mm_movemask_pd(b);
        sum[0] += (first & 1) + (second & 1);
        sum[1] += (first >> 1) + (second >> 1);
    }
}
#endif

#if defined(__SSE2__)
// The kernel weights of pairs begin .. count - 1 of a centre (mark mi; the
// partners' marks pair by pair) at `width` test distances from their
// kernelLo on, two at a time: per pair and two test distances, w, 2w / u and
// 2w * product / u, six values in all.
// The test distances have room past h_n (copies of it).
inline void KernelWeights(const KernelSetup& k, double mi, int width, std::size_t begin,
                          std::size_t count, const double* dist, const double* corr,
                          const int* kernelLo, const double* marks, double* weights) {
    const double* const h = k.h;
    const double* const fourPiArea = k.fourPiArea;
    const bool raeburn = k.raeburn;
    const __m128d c = _mm_set1_pd(k.c), scale = _mm_set1_pd(k.scale),
                  cSquared = _mm_set1_pd(k.cSquared), one = _mm_set1_pd(1), two = _mm_set1_pd(2),
                  noSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const std::size_t chunks = static_cast<std::size_t>(width + 1) / 2;
    for (std::size_t j = begin; j < count; ++j) {
        const double d = dist[j];
        const double markProduct = mi * marks[j];
        const double pairArea = kFourPi * (d * d);
        const int from = kernelLo[j];
        const __m128d vd = _mm_set1_pd(d), u = _mm_set1_pd(corr[j]),
                      product = _mm_set1_pd(markProduct);
        double* out = weights + 6 * chunks * j;
        for (int q = 0; q < width; q += 2, out += 6) {
            const auto l = static_cast<std::size_t>(from + q);
            const __m128d x = _mm_sub_pd(vd, _mm_loadu_pd(h + l));
            const __m128d inside =
                _mm_mul_pd(scale, _mm_sub_pd(one, _mm_div_pd(_mm_mul_pd(x, x), cSquared)));
            const __m128d outside = _mm_cmplt_pd(c, _mm_and_pd(x, noSign));
            const __m128d area = raeburn ? _mm_set1_pd(pairArea) : _mm_loadu_pd(fourPiArea + l);
            const __m128d w = _mm_div_pd(_mm_andnot_pd(outside, inside), area);
            _mm_storeu_pd(out, w);
            _mm_storeu_pd(out + 2, _mm_div_pd(_mm_mul_pd(two, w), u));
            _mm_storeu_pd(out + 4, _mm_div_pd(_mm_mul_pd(_mm_mul_pd(w, two), product), u));
        }
    }
}

#if defined(KORVALE_WIDE_VECTORS)
// The same, two pairs at a time in 256-bit registers (the divider takes
// four lanes as fast as two). The same operations in the same order, with
// no fused multiply-add (the target leaves it out), so the same values.
// (Single: width is 1 or 2, one step per pair.)
template <bool Single>
__attribute__((target("avx2"))) inline void KernelWeightsWideOf(
    const KernelSetup& k, double mi, int width, std::size_t count, const double* dist,
    const double* corr, const int* kernelLo, const double* marks, double* weights) {
    const double* const h = k.h;
    const double* const fourPiArea = k.fourPiArea;
    const bool raeburn = k.raeburn;
    const __m256d c = _mm256_set1_pd(k.c), scale = _mm256_set1_pd(k.scale),
                  cSquared = _mm256_set1_pd(k.cSquared), one = _mm256_set1_pd(1),
                  two = _mm256_set1_pd(2),
                  noSign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const std::size_t chunks = static_cast<std::size_t>(width + 1) / 2;
    std::size_t j = 0;
    for (; j + 2 <= count; j += 2) {
        const double d0 = dist[j], d1 = dist[j + 1];
        const double product0 = mi * marks[j], product1 = mi * marks[j + 1];
        const double pairArea0 = kFourPi * (d0 * d0), pairArea1 = kFourPi * (d1 * d1);
        const int from0 = kernelLo[j], from1 = kernelLo[j + 1];
        const __m256d vd = _mm256_set_pd(d1, d1, d0, d0),
                      u = _mm256_set_pd(corr[j + 1], corr[j + 1], corr[j], corr[j]),
                      product = _mm256_set_pd(product1, product1, product0, product0);
        double* out0 = weights + 6 * chunks * j;
        double* out1 = out0 + 6 * chunks;
        for (int q = 0; q < (Single ? 1 : width); q += 2, out0 += 6, out1 += 6) {
            const auto a = static_cast<std::size_t>(from0 + q),
                       b = static_cast<std::size_t>(from1 + q);
            const __m256d x = _mm256_sub_pd(vd, _mm256_loadu2_m128d(h + b, h + a));
            const __m256d inside = _mm256_mul_pd(
                scale, _mm256_sub_pd(one, _mm256_div_pd(_mm256_mul_pd(x, x), cSquared)));
            const __m256d outside = _mm256_cmp_pd(c, _mm256_and_pd(x, noSign), _CMP_LT_OS);
            const __m256d area = raeburn ? _mm256_set_pd(pairArea1, pairArea1, pairArea0, pairArea0)
                                         : _mm256_loadu2_m128d(fourPiArea + b, fourPiArea + a);
            const __m256d w = _mm256_div_pd(_mm256_andnot_pd(outside, inside), area);
            const __m256d pw = _mm256_div_pd(_mm256_mul_pd(two, w), u);
            const __m256d mw = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(w, two), product), u);
            _mm_storeu_pd(out0, _mm256_castpd256_pd128(w));
            _mm_storeu_pd(out0 + 2, _mm256_castpd256_pd128(pw));
            _mm_storeu_pd(out0 + 4, _mm256_castpd256_pd128(mw));
            _mm_storeu_pd(out1, _mm256_extractf128_pd(w, 1));
            _mm_storeu_pd(out1 + 2, _mm256_extractf128_pd(pw, 1));
            _mm_storeu_pd(out1 + 4, _mm256_extractf128_pd(mw, 1));
        }
    }
    KernelWeights(k, mi, width, j, count, dist, corr, kernelLo, marks, weights);
}
__attribute__((target("avx2"))) void KernelWeightsWide(const KernelSetup& k, double mi, int width,
                                                       std::size_t count, const double* dist,
                                                       const double* corr, const int* kernelLo,
                                                       const double* marks, double* weights) {
    if (width >= 1 && width <= 2)
        KernelWeightsWideOf<true>(k, mi, width, count, dist, corr, kernelLo, marks, weights);
    else
        KernelWeightsWideOf<false>(k, mi, width, count, dist, corr, kernelLo, marks, weights);
}
#endif
#endif

#if defined(__SSE2__)
// The sums of AddCentreKernelTerms over the weights made for its pairs,
// with pick(mask, v) giving v where the mask is set and -0 elsewhere (which
// adds nothing) and two neighbouring sums added at once.
template <class PickFn>
inline __attribute__((always_inline)) void KernelSums(const CFSums& record, const double* h,
                                                      double gi, double mi, int width,
                                                      std::size_t pairs, const int* kernelLo,
                                                      const int* kernelHi, const double* border,
                                                      const double* marks, const double* weights,
                                                      PickFn pick) {
    // The sums' addresses in registers: the vector stores may alias
    // anything, so the compiler would read them from the record anew for
    // every sum.
    const CFSums s = record;
    auto add = [](double* sum, __m128d v) { _mm_storeu_pd(sum, _mm_add_pd(_mm_loadu_pd(sum), v)); };
    auto addTwo = [](double* sum, __m128d a, __m128d b) {
        _mm_storeu_pd(sum, _mm_add_pd(_mm_add_pd(_mm_loadu_pd(sum), a), b));
    };
    const __m128d zero = _mm_setzero_pd(), mine = _mm_set1_pd(gi);
    const std::size_t chunks = static_cast<std::size_t>(width + 1) / 2;
    const __m128i lanes = _mm_set_epi32(1, 1, 0, 0), step = _mm_set1_epi32(2);
    for (std::size_t j = 0; j < pairs; ++j) {
        const double mk = marks[j];
        const double markProduct = mi * mk;
        const double markMean = (mi + mk) * 0.5;
        const int from = kernelLo[j], terms = kernelHi[j] - from + 1;
        const __m128d product = _mm_set1_pd(markProduct), mean = _mm_set1_pd(markMean),
                      partner = _mm_set1_pd(border[j]);
        const __m128i limit = _mm_set1_epi32(terms);
        __m128i at = lanes;  // q and q + 1, each twice
        const double* in = weights + 6 * chunks * j;
        for (int q = 0; q < width; q += 2, in += 6, at = _mm_add_epi32(at, step)) {
            const auto l = static_cast<std::size_t>(from + q);
            const __m128d hl = _mm_loadu_pd(h + l);
            const __m128d w = _mm_loadu_pd(in), pw = _mm_loadu_pd(in + 2),
                          mw = _mm_loadu_pd(in + 4);
            const __m128d guarded = _mm_mul_pd(w, product);
            const __m128d valid =
                _mm_and_pd(_mm_castsi128_pd(_mm_cmplt_epi32(at, limit)), _mm_cmpgt_pd(w, zero));
            const __m128d first = _mm_and_pd(valid, _mm_cmple_pd(hl, mine));
            const __m128d second = _mm_and_pd(valid, _mm_cmple_pd(hl, partner));
            add(s.PCF + l, pick(valid, pw));
            add(s.MCF + l, pick(valid, mw));
            add(s.MCF3 + l, pick(valid, mean));
            CountLanes(s.pairCount + l, valid, zero);
            addTwo(s.PCFgd + l, pick(first, w), pick(second, w));
            addTwo(s.MCFgd + l, pick(first, guarded), pick(second, guarded));
            addTwo(s.MCF3gd + l, pick(first, mean), pick(second, mean));
            CountLanes(s.guardPairCount + l, first, second);
        }
    }
}
#endif

#if defined(KORVALE_WIDE_VECTORS)
// KernelSums with its picks as blends (one instruction where SSE2 takes
// three): the same values in the same order.
__attribute__((target("avx2"), flatten)) void KernelSumsBlend(
    const CFSums& s, const double* h, double gi, double mi, int width, std::size_t pairs,
    const int* kernelLo, const int* kernelHi, const double* border, const double* marks,
    const double* weights) {
    const __m128d negativeZero = _mm_set1_pd(-0.0);
    KernelSums(
        s, h, gi, mi, width, pairs, kernelLo, kernelHi, border, marks,
        weights, [negativeZero](__m128d mask, __m128d v) __attribute__((target("avx2"))) {
            return _mm_blendv_pd(negativeZero, v, mask);
        });
}
#endif

#if defined(KORVALE_WIDE_VECTORS)
// v[0], v[0], v[1], v[1]: two pairs' values, each for its two lanes.
__attribute__((target("avx2"))) inline __m256d Twice(const double* v) {
    return _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(v)), _MM_SHUFFLE(1, 1, 0, 0));
}

// The kernel terms of a centre's pairs when none has more than two test
// distances in its kernel range (the usual case), two pairs at a time in
// 256-bit registers: first the weights as KernelWeightsWideOf<true> makes
// them (per two pairs w, 2w / u and 2w * product / u, each pair's two
// lanes side by side), whose divisions then overlap from pair to pair, then
// the sums as KernelSumsBlend adds them, pair after pair. The same values
// in the same order. weights: room for 6 * pairs values.
__attribute__((target("avx2"))) void KernelTermsOfTwo(const CFSums& record, const KernelSetup& k,
                                                      double gi, double mi, std::size_t pairs,
                                                      const double* dist, const double* corr,
                                                      const int* kernelLo, const int* kernelHi,
                                                      const double* border, const double* marks,
                                                      double* weights) {
    // A copy, as in KernelSums: the sums' addresses stay in registers.
    const CFSums s = record;
    const double* const h = k.h;
    const double* const fourPiArea = k.fourPiArea;
    const bool raeburn = k.raeburn;
    const __m256d c = _mm256_set1_pd(k.c), scale = _mm256_set1_pd(k.scale),
                  cSquared = _mm256_set1_pd(k.cSquared), one = _mm256_set1_pd(1),
                  two = _mm256_set1_pd(2),
                  noSign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff)),
                  zero = _mm256_setzero_pd(), mine = _mm256_set1_pd(gi),
                  negativeZero = _mm256_set1_pd(-0.0);
    const std::size_t even = pairs & ~std::size_t{1};
    const __m256d fourPi = _mm256_set1_pd(kFourPi), markI = _mm256_set1_pd(mi);
    for (std::size_t j = 0; j < even; j += 2) {
        const auto a = static_cast<std::size_t>(kernelLo[j]),
                   b = static_cast<std::size_t>(kernelLo[j + 1]);
        const __m256d vd = Twice(dist + j), u = Twice(corr + j),
                      product = _mm256_mul_pd(markI, Twice(marks + j));
        const __m256d x = _mm256_sub_pd(vd, _mm256_loadu2_m128d(h + b, h + a));
        const __m256d inside =
            _mm256_mul_pd(scale, _mm256_sub_pd(one, _mm256_div_pd(_mm256_mul_pd(x, x), cSquared)));
        const __m256d outside = _mm256_cmp_pd(c, _mm256_and_pd(x, noSign), _CMP_LT_OS);
        const __m256d area = raeburn ? _mm256_mul_pd(fourPi, _mm256_mul_pd(vd, vd))
                                     : _mm256_loadu2_m128d(fourPiArea + b, fourPiArea + a);
        const __m256d w = _mm256_div_pd(_mm256_andnot_pd(outside, inside), area);
        double* const out = weights + 6 * j;
        _mm256_storeu_pd(out, w);
        _mm256_storeu_pd(out + 4, _mm256_div_pd(_mm256_mul_pd(two, w), u));
        _mm256_storeu_pd(out + 8, _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(w, two), product), u));
    }
    auto pick = [negativeZero](__m256d mask, __m256d v) __attribute__((target("avx2"))) {
        return _mm256_blendv_pd(negativeZero, v, mask);
    };
    auto add = [](double* sum, __m128d v) __attribute__((target("avx2"))) {
        _mm_storeu_pd(sum, _mm_add_pd(_mm_loadu_pd(sum), v));
    };
    auto addTwo = [](double* sum, __m128d a, __m128d b) __attribute__((target("avx2"))) {
        _mm_storeu_pd(sum, _mm_add_pd(_mm_add_pd(_mm_loadu_pd(sum), a), b));
    };
    // q - 1 of each pair's two lanes (q = 0, 1), as 32-bit numbers.
    const __m128i laneBefore = _mm_set_epi32(0, -1, 0, -1);
    const __m256d half = _mm256_set1_pd(0.5);
    for (std::size_t j = 0; j < even; j += 2) {
        const __m256d mk = Twice(marks + j);
        const int from0 = kernelLo[j], from1 = kernelLo[j + 1];
        const __m256d product = _mm256_mul_pd(markI, mk),
                      mean = _mm256_mul_pd(_mm256_add_pd(markI, mk), half),
                      partner = Twice(border + j);
        // Lane q of a pair has a term when q <= kernelHi - kernelLo (its
        // two pairs' differences side by side, each twice, the masks
        // widened to 64 bits).
        const __m128i spans =
            _mm_sub_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kernelHi + j)),
                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kernelLo + j)));
        const __m256i inRange = _mm256_cvtepi32_epi64(
            _mm_cmpgt_epi32(_mm_shuffle_epi32(spans, _MM_SHUFFLE(1, 1, 0, 0)), laneBefore));
        const auto a = static_cast<std::size_t>(from0), b = static_cast<std::size_t>(from1);
        const double* const in = weights + 6 * j;
        const __m256d hl = _mm256_loadu2_m128d(h + b, h + a);
        const __m256d w = _mm256_loadu_pd(in), pw = _mm256_loadu_pd(in + 4),
                      mw = _mm256_loadu_pd(in + 8);
        const __m256d guarded = _mm256_mul_pd(w, product);
        const __m256d valid =
            _mm256_and_pd(_mm256_castsi256_pd(inRange), _mm256_cmp_pd(w, zero, _CMP_GT_OS));
        const __m256d first = _mm256_and_pd(valid, _mm256_cmp_pd(hl, mine, _CMP_LE_OS));
        const __m256d second = _mm256_and_pd(valid, _mm256_cmp_pd(hl, partner, _CMP_LE_OS));
        const __m256d terms[9] = {pick(valid, pw),       pick(valid, mw),   pick(valid, mean),
                                  pick(first, w),        pick(second, w),   pick(first, guarded),
                                  pick(second, guarded), pick(first, mean), pick(second, mean)};
        // Pair j's sums, then pair j + 1's (which may share a test distance).
        const __m128d zeroLanes = _mm_setzero_pd();
        add(s.PCF + a, _mm256_castpd256_pd128(terms[0]));
        add(s.MCF + a, _mm256_castpd256_pd128(terms[1]));
        add(s.MCF3 + a, _mm256_castpd256_pd128(terms[2]));
        CountLanes(s.pairCount + a, _mm256_castpd256_pd128(valid), zeroLanes);
        addTwo(s.PCFgd + a, _mm256_castpd256_pd128(terms[3]), _mm256_castpd256_pd128(terms[4]));
        addTwo(s.MCFgd + a, _mm256_castpd256_pd128(terms[5]), _mm256_castpd256_pd128(terms[6]));
        addTwo(s.MCF3gd + a, _mm256_castpd256_pd128(terms[7]), _mm256_castpd256_pd128(terms[8]));
        CountLanes(s.guardPairCount + a, _mm256_castpd256_pd128(first),
                   _mm256_castpd256_pd128(second));
        add(s.PCF + b, _mm256_extractf128_pd(terms[0], 1));
        add(s.MCF + b, _mm256_extractf128_pd(terms[1], 1));
        add(s.MCF3 + b, _mm256_extractf128_pd(terms[2], 1));
        CountLanes(s.pairCount + b, _mm256_extractf128_pd(valid, 1), zeroLanes);
        addTwo(s.PCFgd + b, _mm256_extractf128_pd(terms[3], 1), _mm256_extractf128_pd(terms[4], 1));
        addTwo(s.MCFgd + b, _mm256_extractf128_pd(terms[5], 1), _mm256_extractf128_pd(terms[6], 1));
        addTwo(s.MCF3gd + b, _mm256_extractf128_pd(terms[7], 1),
               _mm256_extractf128_pd(terms[8], 1));
        CountLanes(s.guardPairCount + b, _mm256_extractf128_pd(first, 1),
                   _mm256_extractf128_pd(second, 1));
    }
    if (even < pairs) {
        // The last pair alone, the two-lane way.
        double* const last = weights + 6 * even;
        KernelWeights(k, mi, 2, 0, 1, dist + even, corr + even, kernelLo + even, marks + even,
                      last);
        KernelSumsBlend(s, h, gi, mi, 2, 1, kernelLo + even, kernelHi + even, border + even,
                        marks + even, last);
    }
}
#endif

// The L terms of one centre's pairs: 2 / u_j at every l from lo_j to n,
// pair after pair. The sums of eight consecutive l stay in registers
// while the pairs pass, each pair adding -0 (which changes nothing) below
// its lo_j, and a block of l only sees the pairs that reach it. L must have
// room from index -7 on; `reach` holds room for `count` indices.
inline void CentreLTermsNarrow(double* L, int n, const int* lo, const double* twoOverU,
                               std::size_t count, std::uint32_t* reach) {
#if defined(__SSE2__)
    std::size_t reaching = count;
    for (std::size_t j = 0; j < count; ++j) reach[j] = static_cast<std::uint32_t>(j);
    const __m128d negativeZero = _mm_set1_pd(-0.0);
    for (int top = n; top >= 1; top -= 8) {
        // The pairs with terms in top - 7 .. top, in order.
        std::size_t kept = 0;
        for (std::size_t q = 0; q < reaching; ++q) {
            const std::uint32_t j = reach[q];
            reach[kept] = j;
            kept += lo[j] <= top;
        }
        reaching = kept;
        if (reaching == 0) break;
        double* const block = L + (top - 7);
        __m128d sum[4], at[4];
        for (int k = 0; k < 4; ++k) {
            sum[k] = _mm_loadu_pd(block + 2 * k);
            at[k] = _mm_set_pd(top - 7 + 2 * k + 1, top - 7 + 2 * k);
        }
        for (std::size_t q = 0; q < reaching; ++q) {
            const std::uint32_t j = reach[q];
            const __m128d first = _mm_set1_pd(lo[j]);
            // (t ^ -0) & mask ^ -0: t where the mask is set, -0 elsewhere.
            const __m128d flipped = _mm_xor_pd(_mm_set1_pd(twoOverU[j]), negativeZero);
            for (int k = 0; k < 4; ++k)
                sum[k] = _mm_add_pd(
                    sum[k],
                    _mm_xor_pd(_mm_and_pd(_mm_cmple_pd(first, at[k]), flipped), negativeZero));
        }
        for (int k = 0; k < 4; ++k) _mm_storeu_pd(block + 2 * k, sum[k]);
    }
#else
    (void)reach;
    for (std::size_t j = 0; j < count; ++j)
        for (int l = lo[j]; l <= n; ++l) L[l] += twoOverU[j];
#endif
}

#if defined(KORVALE_WIDE_VECTORS)
// One block of AddCentreLTermsWide: the L terms at l = top - 15 .. top of
// the pairs reach[0 .. reaching - 1] (All: of pairs 0 .. reaching - 1), in
// order, and those of them with terms below the block moved to the front of
// reach; their number.
template <bool All>
__attribute__((target("avx2"))) inline std::size_t LBlockWide(double* L, int top, const int* lo,
                                                              const double* twoOverU,
                                                              std::size_t reaching,
                                                              std::uint32_t* reach) {
    const __m256d negativeZero = _mm256_set1_pd(-0.0);
    double* const block = L + (top - 15);
    __m256d sum[4], at[4];
    for (int k = 0; k < 4; ++k) {
        sum[k] = _mm256_loadu_pd(block + 4 * k);
        const double l = top - 15 + 4 * k;
        at[k] = _mm256_set_pd(l + 3, l + 2, l + 1, l);
    }
    const int below = top - 16;
    std::size_t kept = 0;
    for (std::size_t q = 0; q < reaching; ++q) {
        const std::uint32_t j = All ? static_cast<std::uint32_t>(q) : reach[q];
        const int from = lo[j];
        const __m256d first = _mm256_set1_pd(from), t = _mm256_set1_pd(twoOverU[j]);
        // t where l >= lo_j, -0 elsewhere.
        for (int k = 0; k < 4; ++k)
            sum[k] = _mm256_add_pd(
                sum[k], _mm256_blendv_pd(negativeZero, t, _mm256_cmp_pd(first, at[k], _CMP_LE_OS)));
        reach[kept] = j;
        kept += from <= below;
    }
    for (int k = 0; k < 4; ++k) _mm256_storeu_pd(block + 4 * k, sum[k]);
    return kept;
}

// CentreLTermsNarrow in 256-bit registers: blocks of sixteen consecutive l,
// the same additions in the same order (the top block takes every pair, a
// pair with no terms there adding only -0), each block finding the pairs
// that reach below it. L must have room from index -15 on.
__attribute__((target("avx2"))) void AddCentreLTermsWide(double* L, int n, const int* lo,
                                                         const double* twoOverU, std::size_t count,
                                                         std::uint32_t* reach) {
    if (n < 1 || count == 0) return;
    std::size_t reaching = LBlockWide<true>(L, n, lo, twoOverU, count, reach);
    for (int top = n - 16; top >= 1 && reaching > 0; top -= 16)
        reaching = LBlockWide<false>(L, top, lo, twoOverU, reaching, reach);
}
#endif

#if defined(KORVALE_WIDE_VECTORS)
// sqrt(squared_j) and 2 / corr_j, four at a time (the square roots and
// divisions take four lanes as fast as two), up to the returned count; the
// SSE2 loops do the rest. The same values as theirs.
__attribute__((target("avx2"))) std::size_t RootsWide(const double* squared, double* dist,
                                                      std::size_t count) {
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4)
        _mm256_storeu_pd(dist + j, _mm256_sqrt_pd(_mm256_loadu_pd(squared + j)));
    return j;
}
__attribute__((target("avx2"))) std::size_t TwoOverWide(const double* corr, double* twoOverU,
                                                        std::size_t pairs) {
    const __m256d two = _mm256_set1_pd(2);
    std::size_t j = 0;
    for (; j + 4 <= pairs; j += 4)
        _mm256_storeu_pd(twoOverU + j, _mm256_div_pd(two, _mm256_loadu_pd(corr + j)));
    return j;
}
#endif

#if defined(KORVALE_WIDE_VECTORS)
// How many of the first distances, in blocks of four, are numbers within
// reach: m when all of them are (up to the last few), or the start of the
// first block with one that is not.
__attribute__((target("avx2"))) std::size_t PlainWithinWide(const double* dist, std::size_t m,
                                                            double reach) {
    const __m256d limit = _mm256_set1_pd(reach);
    std::size_t j = 0;
    for (; j + 4 <= m; j += 4) {
        // Not (d <= reach): beyond reach or not a number.
        const __m256d out = _mm256_cmp_pd(_mm256_loadu_pd(dist + j), limit, _CMP_NLE_US);
        if (_mm256_movemask_pd(out) != 0) break;
    }
    return j;
}
#endif

}  // namespace

// The kernel terms of one centre's pairs (border distance gi, mark mi;
// border and marks hold the partners', pair by pair), those of pair j at
// kernelLo_j .. kernelHi_j: `width` (the most of any
// pair) test distances are taken for every pair, two at a time, so that the
// loop runs alike for all pairs and nothing in it branches. A test distance
// a pair does not have, or where its weight is not positive, adds -0 (which
// changes nothing) and counts 0.
void AddCentreKernelTerms(const CFSums& s, const KernelSetup& k, double gi, double mi, int width,
                          std::size_t pairs, const double* dist, const double* corr,
                          const int* kernelLo, const int* kernelHi, const double* border,
                          const double* marks, double* weights) {
#if defined(__SSE2__)
    const double* const h = k.h;
    const __m128d negativeZero = _mm_set1_pd(-0.0);
    // (v ^ -0) & mask ^ -0: v where the mask is set, -0 elsewhere.
    auto pick = [negativeZero](__m128d mask, __m128d v) {
        return _mm_xor_pd(_mm_and_pd(mask, _mm_xor_pd(v, negativeZero)), negativeZero);
    };
#if defined(KORVALE_WIDE_VECTORS)
    if (k.wide && width >= 1 && width <= 2) {
        KernelTermsOfTwo(s, k, gi, mi, pairs, dist, corr, kernelLo, kernelHi, border, marks,
                         weights);
        return;
    }
#endif
    // First the weights, whose divisions then overlap from pair to pair,
    // then the sums.
#if defined(KORVALE_WIDE_VECTORS)
    if (k.wide)
        KernelWeightsWide(k, mi, width, pairs, dist, corr, kernelLo, marks, weights);
    else
#endif
        KernelWeights(k, mi, width, 0, pairs, dist, corr, kernelLo, marks, weights);
#if defined(KORVALE_WIDE_VECTORS)
    if (k.wide) {
        KernelSumsBlend(s, h, gi, mi, width, pairs, kernelLo, kernelHi, border, marks, weights);
        return;
    }
#endif
    KernelSums(s, h, gi, mi, width, pairs, kernelLo, kernelHi, border, marks, weights, pick);
#else
    (void)width;
    (void)weights;
    for (std::size_t j = 0; j < pairs; ++j) {
        AddKernelRange(s, k, kernelLo[j], kernelHi[j], dist[j], corr[j], gi, border[j], mi,
                       marks[j]);
    }
#endif
}

void PairDistances(const KernelSetup& k, const double* squared, double* dist, std::size_t m) {
    std::size_t j = 0;
#if defined(KORVALE_WIDE_VECTORS)
    if (k.wide) j = RootsWide(squared, dist, m);
#else
    (void)k;
#endif
#if defined(__SSE2__)
    for (; j + 2 <= m; j += 2) _mm_storeu_pd(dist + j, _mm_sqrt_pd(_mm_loadu_pd(squared + j)));
#endif
    for (; j < m; ++j) dist[j] = std::sqrt(squared[j]);
}

std::size_t PlainWithin(const KernelSetup& k, const double* dist, std::size_t m, double reach) {
#if defined(KORVALE_WIDE_VECTORS)
    if (k.wide) return PlainWithinWide(dist, m, reach);
#else
    (void)k;
    (void)dist;
    (void)m;
    (void)reach;
#endif
    return 0;
}

void TwoOver(const KernelSetup& k, const double* corr, double* twoOverU, std::size_t pairs) {
    std::size_t j = 0;
#if defined(KORVALE_WIDE_VECTORS)
    if (k.wide) j = TwoOverWide(corr, twoOverU, pairs);
#else
    (void)k;
#endif
#if defined(__SSE2__)
    const __m128d two = _mm_set1_pd(2);
    for (; j + 2 <= pairs; j += 2)
        _mm_storeu_pd(twoOverU + j, _mm_div_pd(two, _mm_loadu_pd(corr + j)));
#endif
    for (; j < pairs; ++j) twoOverU[j] = 2 / corr[j];
}

void AddCentreLTerms(const KernelSetup& k, double* L, const int* lo, const double* twoOverU,
                     std::size_t count, std::uint32_t* reach) {
#if defined(KORVALE_WIDE_VECTORS)
    if (k.wide) {
        AddCentreLTermsWide(L, k.n, lo, twoOverU, count, reach);
        return;
    }
#endif
    CentreLTermsNarrow(L, k.n, lo, twoOverU, count, reach);
}

}  // namespace korvale::cf
