// The second-order statistics of the crystal pattern: the L function, the
// pair correlation function and two mark correlation functions, each with a
// translation edge correction and with a guard-area (border) correction.
#include "stats/CorrelationFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 code beside the SSE2 code, chosen at run time (KORVALE_NO_WIDE_VECTORS
// builds the SSE2 code alone, for testing it on processors with AVX2).
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(KORVALE_NO_WIDE_VECTORS)
#define KORVALE_WIDE_VECTORS 1
#include <immintrin.h>
#endif

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/PartnerGrid.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/RegionTests.h"
#include "stats/EdgeCorrection.h"
#include "stats/HullEdgeCorrection.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

// The sums the correlation functions are made of, per test distance.
struct CFSums {
    double *L, *Lgd, *PCF, *MCF, *MCF3, *PCFgd, *MCFgd, *MCF3gd;
    long *pairCount, *guardPairCount;
};

// The kernel terms of a pair with weight w at test distance l: the pair
// sums, and the guard sums once for each of the two centres (border
// distances gi, gk) at least h_l from the border.
inline void AddKernelTerms(const CFSums& s, std::size_t l, double hl, double w, double u, double gi,
                           double gk, double markProduct, double markMean) {
    s.PCF[l] += 2 * w / u;
    s.MCF[l] += w * 2 * markProduct / u;
    s.MCF3[l] += markMean;
    ++s.pairCount[l];
    for (double g : {gi, gk}) {
        if (g >= hl) {
            s.PCFgd[l] += w;
            s.MCFgd[l] += w * markProduct;
            s.MCF3gd[l] += markMean;
            ++s.guardPairCount[l];
        }
    }
}

// The contributions of one pair at d (edge correction u, border distances
// gi, gk, marks mi, mk) to the test distances l in lo .. hi: the L terms
// where h_l >= d, the kernel terms where the weight is positive and l lies
// in kernelLo .. kernelHi.
inline void AddPairTerms(const CFSums& s, const double* h, double c, bool raeburn, double d,
                         double u, double gi, double gk, double mi, double mk, int lo, int hi,
                         int kernelLo, int kernelHi) {
    const double markProduct = mi * mk;
    const double markMean = (mi + mk) * 0.5;
    for (int l = lo; l <= hi; ++l) {
        const std::size_t ls = static_cast<std::size_t>(l);
        const double hl = h[ls];
        if (hl >= d) {
            s.L[ls] += 2 / u;
            if (gi >= hl) s.Lgd[ls] += 1;
            if (gk >= hl) s.Lgd[ls] += 1;
        }
        if (l < kernelLo || l > kernelHi) continue;
        const double area = raeburn ? d * d : hl * hl;
        const double w = Epanecnikov(c, d - hl) / (kFourPi * area);
        if (!(w > 0)) continue;
        AddKernelTerms(s, ls, hl, w, u, gi, gk, markProduct, markMean);
    }
}

// The kernel as Epanecnikov computes it, with its constant factors taken
// once (the same values): 0.75 / c and c^2, and 4 pi h_l^2 per test distance.
struct KernelSetup {
    // h_l and 4 pi h_l^2, with copies of h_n's past n for the lanes of test
    // distances a pair does not have (up to index 2n + 3).
    const double* h;
    const double* fourPiArea;
    int n;
    double c, scale, cSquared;
    bool raeburn;  // 4 pi d^2 instead of 4 pi h_l^2
    bool wide;     // the processor has AVX2
};

// Whether the processor runs AVX2 code (asked once).
bool WideVectors() {
#if defined(KORVALE_WIDE_VECTORS)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

// The L terms of a pair at test distances from .. to (all with h_l >= d),
// and its L guard counts there when they are not counted apart.
inline void AddLGuards(const CFSums& s, int from, int to, int lastI, int lastK) {
    for (const int lastL : {lastI, lastK})
        for (int l = from; l <= std::min(lastL, to); ++l) s.Lgd[static_cast<std::size_t>(l)] += 1;
}
inline void AddLTerms(const CFSums& s, int from, int to, double twoOverU, bool guards, int lastI,
                      int lastK) {
    double* const L = s.L;
    for (int l = from; l <= to; ++l) L[l] += twoOverU;
    if (guards) AddLGuards(s, from, to, lastI, lastK);
}

// The kernel terms of a pair at test distances from .. to, where they are
// positive.
inline void AddKernelRange(const CFSums& s, const KernelSetup& k, int from, int to, double d,
                           double u, double gi, double gk, double mi, double mk) {
    const double markProduct = mi * mk;
    const double markMean = (mi + mk) * 0.5;
    const double pairArea = kFourPi * (d * d);
    for (int l = from; l <= to; ++l) {
        const std::size_t ls = static_cast<std::size_t>(l);
        const double hl = k.h[ls];
        const double x = d - hl;
        const double kernel = k.c < std::fabs(x) ? 0 : k.scale * (1 - x * x / k.cSquared);
        const double w = kernel / (k.raeburn ? pairArea : k.fourPiArea[ls]);
        if (!(w > 0)) continue;
        AddKernelTerms(s, ls, hl, w, u, gi, gk, markProduct, markMean);
    }
}

// The ascending test distances h_1 .. h_n and where values fall among them.
class Ladder {
  public:
    // The distances h (h_1 > 0, ascending, finite), the kernel's half-width
    // c > 0, and the largest value looked up often (others cost a walk).
    // With n = 0 it only holds its ends.
    Ladder(const double* h, int n, double c, double top) : h_(n + 2), n_(n), c_(c) {
        perStep_ = n >= 1 ? 1 / h[1] : 0;
        // Ends that stop the walks without a bound test (finite values only).
        h_[0] = -INFINITY;
        for (int l = 1; l <= n; ++l) h_[static_cast<std::size_t>(l)] = h[l];
        h_[static_cast<std::size_t>(n) + 1] = INFINITY;
        // Fine bins of the values, each with the answer for the values a bin
        // below it: the answer for any value in the bin or a start below it.
        bins_ = n >= 1 ? 32 * (n + 1) : 0;
        inv_ = n >= 1 ? bins_ / top : 0;
        const double width = top / bins_;
        for (const bool above : {false, true}) {
            std::vector<int>& table = above ? above_ : atLeast_;
            table.resize(static_cast<std::size_t>(bins_) + 1);
            for (int b = 0; b <= bins_; ++b)
                table[static_cast<std::size_t>(b)] =
                    FirstFrom(b == 0 ? -INFINITY : (b - 1) * width, above);
        }
        // Finer bins of the pair distance d with the whole Place answer, for
        // the bins where it is the same all over a bin and its neighbours.
        // The kernel limits d -/+ c -/+ margin grow with d up to rounding,
        // which the widening by delta covers.
        pairBins_ = n >= 1 && n < (1 << 20) ? (n < 4096 ? 256 : 64) * (n + 1) : 0;
        pairInv_ = pairBins_ > 0 ? pairBins_ / top : 0;
        const double pairWidth = top / pairBins_;
        spots_.assign(static_cast<std::size_t>(pairBins_) + 1, 0);
        for (int b = 1; b < pairBins_; ++b) {
            const double low = (b - 1) * pairWidth, high = (b + 2) * pairWidth;
            const int lo = FirstFrom(low, false);
            if (FirstFrom(high, false) != lo) continue;
            auto same = [&](double from, double to, bool above) {
                const double delta = 1e-12 * (std::fabs(from) + std::fabs(to) + c);
                const int first = FirstFrom(from - delta, above);
                return FirstFrom(to + delta, above) == first ? first : -1;
            };
            const int kernelLo = same(low - c - 1e-9 * (std::fabs(low) + c),
                                      high - c - 1e-9 * (std::fabs(high) + c), false);
            const int above = same(low + c + 1e-9 * (std::fabs(low) + c),
                                   high + c + 1e-9 * (std::fabs(high) + c), true);
            if (kernelLo < 0 || above < 0 || lo - kernelLo > 31 || above - lo > 31) continue;
            spots_[static_cast<std::size_t>(b)] =
                static_cast<std::uint32_t>(lo) | static_cast<std::uint32_t>(lo - kernelLo) << 21 |
                static_cast<std::uint32_t>(above - lo) << 26 | std::uint32_t{1} << 31;
        }
    }

    // The first l in 1 .. n + 1 with h_l >= v (above: h_l > v), found from
    // a guess for evenly spaced distances and a walk that makes it exact.
    int FirstFrom(double v, bool above) const {
        const double guess = v * perStep_ + 1;
        int l = !(guess >= 1) ? 1 : (guess > n_ + 1 ? n_ + 1 : static_cast<int>(guess));
        auto in = [&](int k) {
            const double hk = h_[static_cast<std::size_t>(k)];
            return above ? hk > v : hk >= v;
        };
        while (l > 1 && in(l - 1)) --l;
        while (l <= n_ && !in(l)) ++l;
        return l;
    }
    // The same for a finite v, from the bins: their answer is checked, and
    // a walk from it makes it exact where it is not.
    template <bool Above>
    int First(double v) const {
        const double f = v * inv_;
        const int b = !(f > 0) ? 0 : (f >= bins_ ? bins_ : static_cast<int>(f));
        int l = (Above ? above_ : atLeast_)[static_cast<std::size_t>(b)];
        auto in = [&](int k) {
            const double hk = h_[static_cast<std::size_t>(k)];
            return Above ? hk > v : hk >= v;
        };
        if (in(l) && !in(l - 1)) return l;
        while (!in(l)) ++l;
        while (in(l - 1)) --l;
        return l;
    }
    // Where a pair at a finite d lands: its first L term (lo) and the test
    // distances its kernel weights can be positive at, those with
    // |d - h_l| <= c (with a margin for rounding): from the first h_l at or
    // above d - c to the last at or below d + c.
    void Place(double d, int& lo, int& kernelLo, int& kernelHi) const {
        const double f = d * pairInv_;
        const int b = !(f > 0) ? 0 : (f >= pairBins_ ? pairBins_ : static_cast<int>(f));
        const std::uint32_t spot = spots_[static_cast<std::size_t>(b)];
        if (spot >> 31) {
            lo = static_cast<int>(spot & 0x1fffff);
            kernelLo = lo - static_cast<int>(spot >> 21 & 31);
            kernelHi = lo - 1 + static_cast<int>(spot >> 26 & 31);
            return;
        }
        Walk(d, lo, kernelLo, kernelHi);
    }
    // Place for pairs 0 .. count - 1 at finite distances d; the most test
    // distances any of them has in its kernel range.
    int PlaceAll(const double* d, std::size_t count, int* lo, int* kernelLo, int* kernelHi) const {
        // Copies the compiler can keep in registers across the stores.
        int width = 0;
        const std::uint32_t* const spots = spots_.data();
        const double inv = pairInv_;
        const int bins = pairBins_;
        const double binsReal = bins;
        for (std::size_t j = 0; j < count; ++j) {
            const double f = d[j] * inv;
            const int b = !(f > 0) ? 0 : (f >= binsReal ? bins : static_cast<int>(f));
            const std::uint32_t spot = spots[static_cast<std::size_t>(b)];
            int first, kernelFirst, kernelLast;
            if (spot >> 31) {
                first = static_cast<int>(spot & 0x1fffff);
                kernelFirst = first - static_cast<int>(spot >> 21 & 31);
                kernelLast = first - 1 + static_cast<int>(spot >> 26 & 31);
            } else {
                Walk(d[j], first, kernelFirst, kernelLast);
            }
            lo[j] = first;
            kernelLo[j] = kernelFirst;
            kernelHi[j] = kernelLast;
            width = std::max(width, kernelLast - kernelFirst + 1);
        }
        return width;
    }

  private:
    // Place where the bins do not hold the answer.
    __attribute__((noinline)) void Walk(double d, int& lo, int& kernelLo, int& kernelHi) const {
        lo = First<false>(d);
        const double margin = 1e-9 * (std::fabs(d) + c_);
        kernelLo = First<false>(d - c_ - margin);
        kernelHi = First<true>(d + c_ + margin) - 1;
    }

    std::vector<double> h_;
    int n_;
    double c_, perStep_;
    int bins_;
    double inv_;
    std::vector<int> atLeast_, above_;
    // Per bin of d: lo, lo - kernelLo, kernelHi + 1 - lo, and whether they
    // hold for the whole bin (bit 31).
    int pairBins_;
    double pairInv_;
    std::vector<std::uint32_t> spots_;
};

// The ladder of the last call on this thread with the same distances and
// kernel (the envelope simulations come here a hundred times, mostly with
// the same ones), or a new one.
const Ladder& KeptLadder(const double* h, int n, double c, double top) {
    struct Kept {
        std::vector<double> key;  // c, top, h_1 .. h_n
        std::optional<Ladder> ladder;
    };
    static thread_local Kept kept;
    std::vector<double> key{c, top};
    key.insert(key.end(), h + 1, h + 1 + std::max(n, 0));
    const bool same = kept.ladder && kept.key.size() == key.size() &&
                      std::memcmp(kept.key.data(), key.data(), key.size() * sizeof(double)) == 0;
    if (!same) {
        kept.ladder.emplace(h, n, c, top);
        kept.key = std::move(key);
    }
    return *kept.ladder;
}

// The differences of the L guard counts of a regular pair whose centres'
// last guarded test distances are lastI and lastK.
inline void StepGuards(long long* steps, int lo, int lastI, int lastK) {
    for (const int lastL : {lastI, lastK}) {
        if (lastL < lo) continue;
        ++steps[static_cast<std::size_t>(lo)];
        --steps[static_cast<std::size_t>(lastL) + 1];
    }
}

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
inline __attribute__((always_inline)) void KernelSums(const CFSums& s, const double* h, double gi,
                                                      double mi, int width, std::size_t pairs,
                                                      const int* kernelLo, const int* kernelHi,
                                                      const double* border, const double* marks,
                                                      const double* weights, PickFn pick) {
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

// The kernel terms of one centre's pairs (border distance gi, mark mi;
// border and marks hold the partners', pair by pair), those of pair j at
// kernelLo_j .. kernelHi_j: `width` (the most of any
// pair) test distances are taken for every pair, two at a time, so that the
// loop runs alike for all pairs and nothing in it branches. A test distance
// a pair does not have, or where its weight is not positive, adds -0 (which
// changes nothing) and counts 0.
inline void AddCentreKernelTerms(const CFSums& s, const KernelSetup& k, double gi, double mi,
                                 int width, std::size_t pairs, const double* dist,
                                 const double* corr, const int* kernelLo, const int* kernelHi,
                                 const double* border, const double* marks, double* weights) {
#if defined(__SSE2__)
    const double* const h = k.h;
    const __m128d negativeZero = _mm_set1_pd(-0.0);
    // (v ^ -0) & mask ^ -0: v where the mask is set, -0 elsewhere.
    auto pick = [negativeZero](__m128d mask, __m128d v) {
        return _mm_xor_pd(_mm_and_pd(mask, _mm_xor_pd(v, negativeZero)), negativeZero);
    };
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

// A query's candidates and the pairs made of them, per thread.
struct Candidates {
    std::vector<std::int32_t> index, lo, kernelLo, kernelHi;
    // The queries of three centres in turn, for a pass whose queries run
    // ahead of its sums.
    struct Ahead {
        std::vector<std::int32_t> index;
        std::vector<double> squared;
        std::size_t count = 0;
    };
    Ahead ahead[3];
    std::vector<std::uint32_t> reach;
    std::vector<double> squared, d, u, twoOverU, weights;
    // The partners' marks, border distances and last guards, pair by pair.
    std::vector<double> mark, border;
    std::vector<int> lastGuard;
    PartnerGrid::Scratch scratch;

    // The candidates of centre i among `count` centres.
    std::size_t Find(const PartnerGrid& grid, std::size_t i, std::size_t count) {
        if (index.size() < count + 2) {
            index.resize(count + 2);
            squared.resize(count + 2);
        }
        return grid.Partners(i, index.data(), squared.data(), scratch);
    }
    // Room for the pairs of m candidates (only as much as a query found, so
    // that every thread's buffers stay small on large datasets).
    void Fit(std::size_t m) {
        if (d.size() >= m + 2) return;
        const std::size_t room = 2 * m + 2;
        for (std::vector<std::int32_t>* v : {&lo, &kernelLo, &kernelHi}) v->resize(room);
        reach.resize(room);
        lastGuard.resize(room);
        for (std::vector<double>* v : {&d, &u, &twoOverU, &mark, &border}) v->resize(room);
    }
};

// The L terms of one centre's pairs: 2 / u_j at every l from lo_j to n,
// pair after pair. The sums of eight consecutive l stay in registers
// while the pairs pass, each pair adding -0 (which changes nothing) below
// its lo_j, and a block of l only sees the pairs that reach it. L must have
// room from index -7 on; `reach` holds room for `count` indices.
inline void AddCentreLTerms(double* L, int n, const int* lo, const double* twoOverU,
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

// AddCentreLTerms in 256-bit registers: blocks of sixteen consecutive l,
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
__attribute__((target("avx2"))) std::size_t PlainWithin(const double* dist, std::size_t m,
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

// What a crystal's pairs read of it as a partner, in one cache line: its
// centre, mark, border distance and last l with g >= h_l. The pairs read
// this in an order that is random in space, so one line per partner instead
// of one per array saves most of the memory traffic.
struct alignas(64) PartnerData {
    double x, y, z, mark, border;
    int lastGuard;
};

// What the pair sums read of the crystals and the settings.
struct PairInputs {
    const PartnerData* crystal;
    std::size_t count;
    double reach;      // c + h_n
    bool ascending;    // the test distances ascend (and c > 0)
    bool countGuards;  // the L guard counts are counted apart (steps)
    const Ladder* ladder;
    KernelSetup kernel;
};

// One thread's pass over all pairs: every crystal's pairs are summed over
// all test distances as they are found, with no pair lists, stage by stage
// (each sum still receives its terms in pair order). eachCrystal(i) runs
// before crystal i's pairs. sums.L has room from index -15 on.
template <class Overlap, class EachCrystal>
void SumAllPairs(const PairInputs& in, const PartnerGrid& grid, Overlap overlap,
                 EachCrystal&& eachCrystal, const CFSums& sums, long long* steps,
                 Candidates& found) {
    // Copies the compiler can keep in registers across the stores to the sums.
    const PartnerData* const crystal = in.crystal;
    const double reach = in.reach;
    const bool ascending = in.ascending, countGuards = in.countGuards;
    const Ladder& ladder = *in.ladder;
    const KernelSetup kernel = in.kernel;
    const int n = kernel.n;
    // The centres come in an order that is random in space, so little of
    // their partners' data is in the caches when their turn comes. The
    // queries therefore run ahead of the sums, and ask the memory for what
    // comes next: the cells that centre i + 3's query scans, the data of
    // centre i + 2's partners (found now), and centre i + 1's squared
    // distances (from its partners' data, asked for a turn before) while
    // centre i's pairs are summed. The sums are the same, in the same order.
    const std::size_t count = in.count;
    const auto findIndices = [&](std::size_t q) {
        if (q >= count) return;
        Candidates::Ahead& a = found.ahead[q % 3];
        if (a.index.size() < count + 2) {
            a.index.resize(count + 2);
            a.squared.resize(count + 2);
        }
        a.count = grid.PartnerIndices(q, a.index.data(), a.squared.data(), found.scratch);
        for (std::size_t j = 0; j < a.count; ++j)
            __builtin_prefetch(crystal + static_cast<std::size_t>(a.index[j]));
    };
    // As the grid computes them (its centres are the same numbers).
    const auto findSquares = [&](std::size_t q) {
        if (q >= count) return;
        Candidates::Ahead& a = found.ahead[q % 3];
        const PartnerData& p = crystal[q];
        for (std::size_t j = 0; j < a.count; ++j) {
            const PartnerData& c = crystal[static_cast<std::size_t>(a.index[j])];
            const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
            a.squared[j] = dx * dx + dy * dy + dz * dz;
        }
    };
    grid.Prefetch(0);
    grid.Prefetch(1);
    grid.Prefetch(2);
    findIndices(0);
    findSquares(0);
    findIndices(1);
    for (std::size_t i = 0; i < count; ++i) {
        eachCrystal(i);
        grid.Prefetch(i + 3);
        findIndices(i + 2);
        findSquares(i + 1);
        Candidates::Ahead& now = found.ahead[i % 3];
        const std::size_t m = now.count;
        found.Fit(m);
        std::int32_t* const index = now.index.data();
        const double* const squared = now.squared.data();
        double* const dist = found.d.data();
        double* const corr = found.u.data();
        double* const twoOverU = found.twoOverU.data();
        int* const lo = found.lo.data();
        int* const kernelLo = found.kernelLo.data();
        int* const kernelHi = found.kernelHi.data();
        double* const marks = found.mark.data();
        double* const border = found.border.data();
        int* const lastGuard = found.lastGuard.data();
        const PartnerData& ci = crystal[i];
        const double gi = ci.border, mi = ci.mark;
        const int lastI = ci.lastGuard;

        // The distances, four or two at a time.
        std::size_t j = 0;
#if defined(KORVALE_WIDE_VECTORS)
        if (kernel.wide) j = RootsWide(squared, dist, m);
#endif
#if defined(__SSE2__)
        for (; j + 2 <= m; j += 2) _mm_storeu_pd(dist + j, _mm_sqrt_pd(_mm_loadu_pd(squared + j)));
#endif
        for (; j < m; ++j) dist[j] = std::sqrt(squared[j]);
        // The pairs within reach, in order; a pair that is not regular sends
        // the crystal the plain way.
        std::size_t pairs = 0;
        bool regular = ascending;
        j = 0;
#if defined(KORVALE_WIDE_VECTORS)
        // Mostly all of them are, and the lists stay as they are.
        if (kernel.wide) j = pairs = PlainWithin(dist, m, reach);
#endif
        for (; j < m; ++j) {
            const double d = dist[j];
            regular = regular && !(d != d);
            index[pairs] = index[j];
            dist[pairs] = d;
            pairs += !(d > reach);
        }
        // The partners' data, pair by pair.
        for (j = 0; j < pairs; ++j) {
            const PartnerData& ck = crystal[static_cast<std::size_t>(index[j])];
            corr[j] =
                overlap(std::fabs(ci.x - ck.x), std::fabs(ci.y - ck.y), std::fabs(ci.z - ck.z));
            marks[j] = ck.mark;
            border[j] = ck.border;
            lastGuard[j] = ck.lastGuard;
        }
        if (!regular) {
            for (j = 0; j < pairs; ++j) {
                const double d = dist[j], u = corr[j];
                if (!(ascending && std::isfinite(d))) {
                    AddPairTerms(sums, kernel.h, kernel.c, kernel.raeburn, d, u, gi, border[j], mi,
                                 marks[j], 1, n, 1, n);
                    continue;
                }
                int pairLo, pairKernelLo, pairKernelHi;
                ladder.Place(d, pairLo, pairKernelLo, pairKernelHi);
                if (countGuards) StepGuards(steps, pairLo, lastI, lastGuard[j]);
                if (pairLo <= n)
                    AddLTerms(sums, pairLo, n, 2 / u, !countGuards, lastI, lastGuard[j]);
                AddKernelRange(sums, kernel, pairKernelLo, pairKernelHi, d, u, gi, border[j], mi,
                               marks[j]);
            }
            continue;
        }
        j = 0;
#if defined(KORVALE_WIDE_VECTORS)
        if (kernel.wide) j = TwoOverWide(corr, twoOverU, pairs);
#endif
#if defined(__SSE2__)
        const __m128d two = _mm_set1_pd(2);
        for (; j + 2 <= pairs; j += 2)
            _mm_storeu_pd(twoOverU + j, _mm_div_pd(two, _mm_loadu_pd(corr + j)));
#endif
        for (; j < pairs; ++j) twoOverU[j] = 2 / corr[j];
        const int width = ladder.PlaceAll(dist, pairs, lo, kernelLo, kernelHi);
        if (countGuards) {
            // Whole counts: centre i's ends are added up once for all its pairs.
            long long ownSteps = 0;
            for (j = 0; j < pairs; ++j) {
                const int pairLo = lo[j];
                const int lastK = lastGuard[j];
                const long long own = lastI >= pairLo, partner = lastK >= pairLo;
                steps[static_cast<std::size_t>(pairLo)] += own + partner;
                steps[static_cast<std::size_t>(lastK) + 1] -= partner;
                ownSteps += own;
            }
            steps[static_cast<std::size_t>(lastI) + 1] -= ownSteps;
        }
#if defined(KORVALE_WIDE_VECTORS)
        if (kernel.wide)
            AddCentreLTermsWide(sums.L, n, lo, twoOverU, pairs, found.reach.data());
        else
#endif
            AddCentreLTerms(sums.L, n, lo, twoOverU, pairs, found.reach.data());
        if (!countGuards)
            for (j = 0; j < pairs; ++j) AddLGuards(sums, lo[j], n, lastI, lastGuard[j]);
        // Room for the weights of every pair at `width` test distances.
        const std::size_t room =
            6 * pairs * ((static_cast<std::size_t>(std::max(width, 0)) + 1) / 2);
        if (found.weights.size() < room) found.weights.resize(2 * room);
        AddCentreKernelTerms(sums, kernel, gi, mi, width, pairs, dist, corr, kernelLo, kernelHi,
                             border, marks, found.weights.data());
    }
}

}  // namespace

double FindIntensitySquared(RunContext& ctx, const Stats& stats, const BoundingBox& region,
                            const HoleSet* holes) {
    const SideSet& counting = IntensityCountingShape(region);
    const bool own = CountsOwnIntensity(ctx, stats, region);
    const double a = own ? counting.NumPointsInBox(*region.crystals) : stats.numXlsUsed;
    double volume;
    if (!holes) {
        volume = own ? counting.Volume() : region.Volume();
    } else {
        const SideSet& sampling = IntensitySamplingShape(region);
        const std::int32_t reps = ctx.prefs.MCReps;
        long n = 0;
        for (std::int32_t i = 0; i < reps; ++i) {
            const Point3DFloat p = sampling.RandPtInPrimitive(ctx.rng);
            if (counting.RawPointInBox(p, 0) && !holes->PointInHole(p)) ++n;
        }
        volume = sampling.Volume() * n / reps;
    }
    return a * (a - 1) / (volume * volume);
}

namespace {

// Which pairs the correlation functions take: those of the first numXls
// crystals nearer than c + hMax, the kernel's half-width and the last test
// distance. (CorrelationDraws must count exactly these.)
struct PairScope {
    int numXls;
    double c, hMax;
};
PairScope ScopeOf(const RunContext& ctx, const Stats& stats, const CrystalArray& xls) {
    const int n = stats.numTestDistances;
    return {std::min<int>(stats.numXlsUsed, static_cast<int>(xls.size())),
            ctx.prefs.EpanecnikovCVal / CubeRoot(stats.intensity),
            n >= 1 ? stats.testDistances[static_cast<std::size_t>(n)] : 0};
}

}  // namespace

bool CorrelationDrawsKnown(const RunContext& ctx, const BoundingBox& region, const HoleSet* holes) {
    return !holes && !ctx.straightforward && region.is<FacetSet>() && HullEstimatesApply(region);
}

std::optional<std::uint64_t> CorrelationDraws(const RunContext& ctx, const Stats& stats,
                                              const BoundingBox& region, const HoleSet* holes) {
    if (!CorrelationDrawsKnown(ctx, region, holes)) return std::nullopt;
    // The same pairs and test distances as ComputeCFs_Both takes.
    const int n = stats.numTestDistances;
    const std::vector<double>& h = stats.testDistances;
    const CrystalArray& xls = *region.crystals;
    const PairScope scope = ScopeOf(ctx, stats, xls);
    const int numXls = scope.numXls;
    const double c = scope.c, hMax = scope.hMax;
    const double reach = c + hMax;
    const auto count = static_cast<std::size_t>(std::max(numXls, 0));
    std::vector<Point3DFloat> centre(count);
    // A guard volume is drawn at every test distance some centre is that
    // far from the border.
    // (The region's distances through its grid: the same values, fewer
    // facets visited.)
    const RegionTests tests(region, true);
    double farthest = -INFINITY;
    for (std::size_t k = 0; k < count; ++k) {
        centre[k] = xls.xls[k].center;
        const double g = tests.NearestSideHoleDist(holes, centre[k]);
        if (g > farthest) farthest = g;
    }
    std::size_t guarded = 0;
    for (std::size_t l = 1; l <= static_cast<std::size_t>(std::max(n, 0)) && l < h.size(); ++l)
        if (farthest >= h[l]) ++guarded;
    static thread_local PartnerGrid grid;
    static thread_local Candidates found;
    grid.Build(centre.data(), count, reach);
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t m = found.Find(grid, i, count);
        for (std::size_t j = 0; j < m; ++j)
            if (!(std::sqrt(found.squared[j]) > reach)) ++pairs;
    }
    return HullTranslationDraws(pairs, ctx.prefs.numCFOffsetVolPts) +
           HullGuardDraws(guarded, ctx.prefs.MCReps);
}

void ComputeCFs_Both(RunContext& ctx, Stats& stats, BoundingBox& region, const HoleSet* holes) {
    const int n = stats.numTestDistances;
    const std::vector<double>& h = stats.testDistances;
    const CrystalArray& xls = *region.crystals;
    const PairScope scope = ScopeOf(ctx, stats, xls);
    const int numXls = scope.numXls;
    const double c = scope.c, hMax = scope.hMax;
    const double mu = ctx.prefs.useVolume ? stats.meanExtVol : stats.meanRadiusCF;
    auto mark = [&](const Crystal& xl) { return ctx.prefs.useVolume ? xl.vext : xl.r; };

    std::vector<double>& L = stats.L();
    std::vector<double>& Lgd = stats.Lgd();
    std::vector<double>& PCF = stats.PCF();
    std::vector<double>& PCFgd = stats.PCFgd();
    std::vector<double>& MCF = stats.MCF();
    std::vector<double>& MCF3 = stats.MCF3();
    std::vector<double>& MCFgd = stats.MCFgd();
    std::vector<double>& MCF3gd = stats.MCF3gd();

    // Per test distance: centres at least h from the border, pairs inside
    // the kernel window, and the same for the guard estimators (counted once
    // per qualifying centre).
    const std::size_t len = static_cast<std::size_t>(std::max(n, 0)) + 1;
    std::vector<long> guardCount(len, 0), pairCount(len, 0), guardPairCount(len, 0);

    ctx.reporter.setupProgress(Phase("Calculating L, PCF, MCF...", 0, numXls, 0));

    // Border distances, once per crystal.
    std::vector<double> border(static_cast<std::size_t>(std::max(numXls, 0)));
    for (int i = 0; i < numXls; ++i)
        border[static_cast<std::size_t>(i)] =
            NearestSideHoleDist(region, holes, xls.xls[static_cast<std::size_t>(i)].center);

    const CFSums sums{L.data(),         Lgd.data(),           PCF.data(),   MCF.data(),
                      MCF3.data(),      PCFgd.data(),         MCFgd.data(), MCF3gd.data(),
                      pairCount.data(), guardPairCount.data()};
    auto addGuards = [&](double gi) {
        for (int l = 1; l <= n; ++l)
            if (gi >= h[static_cast<std::size_t>(l)]) ++guardCount[static_cast<std::size_t>(l)];
    };

    TranslationCorrection correction(ctx, region);
    if (ctx.straightforward) {
        for (int i = 0; i < numXls; ++i) {
            ctx.reporter.progress(i);
            const Crystal& xi = xls.xls[static_cast<std::size_t>(i)];
            const double gi = border[static_cast<std::size_t>(i)];
            addGuards(gi);
            // Each unordered pair once: the factor 2 and the two guard tests
            // account for both orderings.
            for (int k = i + 1; k < numXls; ++k) {
                const Crystal& xk = xls.xls[static_cast<std::size_t>(k)];
                const double d = xi.center.Distance(xk.center);
                if (d > c + hMax) continue;
                const double u = correction.OffsetIntersectVol(xi.center, xk.center);
                AddPairTerms(sums, h.data(), c, ctx.prefs.useRaeburn, d, u, gi,
                             border[static_cast<std::size_t>(k)], mark(xi), mark(xk), 1, n, 1, n);
            }
        }
    } else {
        // The pairs nearer than c + h_n come from the index: for each i its
        // partners k > i in ascending order, so every sum receives its terms
        // in the order of the full scan. With ascending test distances a pair
        // at d adds its L term to every l from the first h_l >= d on, its
        // guard counts up to the last h_l <= g, and kernel terms only where
        // h_l lies within c of d.
        bool ascending = std::isfinite(c) && c > 0 && n >= 1 && h[1] > 0;
        for (int l = 1; l <= n && ascending; ++l) {
            const double hl = h[static_cast<std::size_t>(l)];
            ascending = std::isfinite(hl) && (l == 1 || h[static_cast<std::size_t>(l - 1)] <= hl);
        }
        const Ladder& ladder = KeptLadder(h.data(), ascending ? n : 0, c, c + hMax + 2 * c);

        // The crystals' centres, marks and border distances side by side.
        const auto count = static_cast<std::size_t>(std::max(numXls, 0));
        std::vector<Point3DFloat> centre(count);
        std::vector<double> marks(count);
        std::vector<int> lastGuard(count);  // last l with g >= h_l
        for (std::size_t k = 0; k < count; ++k) {
            centre[k] = xls.xls[k].center;
            marks[k] = mark(xls.xls[k]);
            const double g = border[k];
            lastGuard[k] = ascending && !std::isnan(g) ? ladder.FirstFrom(g, true) - 1 : 0;
        }
        // The guard counts of the L estimator only ever grow by 1, so while
        // they hold whole numbers they can be counted and added at the end.
        bool countGuards = ascending;
        for (int l = 1; l <= n; ++l) {
            const double v = Lgd[static_cast<std::size_t>(l)];
            countGuards = countGuards && v == std::trunc(v) && std::fabs(v) < 1e15;
        }

        const double reach = c + hMax;
        // The grid keeps its storage from one call to the next on this thread
        // (the envelope simulations come here a hundred times).
        static thread_local PartnerGrid keptGrid;
        PartnerGrid& grid = keptGrid;  // the helper threads read this thread's grid
        grid.Build(centre.data(), count, reach);
        // A Monte Carlo edge correction draws from the dataset's generator, so
        // those are taken one after the other in pair order.
        const bool drawsRandomly = region.is<FacetSet>();
        // The closed forms of the edge correction, chosen once; 0 stands in
        // for a facet set's random ones.
        auto withOverlap = [&](auto&& run) {
            region.visit(PerKind{
                [&](const Cube& k) {
                    run([&k](double fx, double fy, double fz) {
                        return CubeOverlap(k, fx, fy, fz);
                    });
                },
                [&](const RectPrism& k) {
                    run([&k](double fx, double fy, double fz) {
                        return PrismOverlap(k, fx, fy, fz);
                    });
                },
                [&](const Cylinder& k) {
                    run([&k](double fx, double fy, double fz) {
                        return CylinderOverlap(k, fx, fy, fz);
                    });
                },
                [&](const FacetSet&) { run([](double, double, double) { return 0.0; }); },
            });
        };

        // The kernel as Epanecnikov computes it, with its constant factors
        // taken once (the same values), and 4 pi h_l^2 per test distance.
        const std::size_t padded = 2 * len + 2;
        std::vector<double> paddedH(padded), fourPiArea(padded);
        for (std::size_t l = 0; l < padded && !h.empty(); ++l) {
            const double hl = h[std::min(l, std::min(len, h.size()) - 1)];
            paddedH[l] = hl;
            fourPiArea[l] = kFourPi * (hl * hl);
        }
        const KernelSetup kernel{paddedH.data(),       fourPiArea.data(), n, c, 0.75 / c, c * c,
                                 ctx.prefs.useRaeburn, WideVectors()};

        // What every range of test distances reads of every pair, side by
        // side: 2 / u (the same value as each 2 / u of the scan), the first l
        // with h_l >= d, and the first l within c of d (0 for a pair whose
        // distance is not a finite number, or when the distances are not
        // ascending: those take the plain term by term route).
        struct Scan {
            double twoOverU;
            int lo, kernelLo;
        };
        struct Pairs {
            std::vector<std::size_t> start;  // per crystal of the slice, its first pair
            std::vector<Scan> scan;
            std::vector<std::int32_t> partner;
            std::vector<double> d, u;
            std::vector<int> kernelHi;          // the last l within c of d
            std::vector<long long> guardSteps;  // differences of the L guard counts
            std::vector<long long> firstCount;  // pairs by lo, for sharing the work
            Candidates found;                   // the slice's query buffers
        };
        WorkerPool* const pool = WorkersOf(ctx);
        const std::size_t threadCount = ParallelSlices(pool);
        // The pair lists keep their storage from one call to the next on this
        // thread, which spares the page faults of fresh buffers every time.
        static thread_local std::vector<Pairs> kept;
        std::vector<Pairs> slices = std::move(kept);
        slices.resize(threadCount);
        for (Pairs& slice : slices) slice.guardSteps.assign(len + 1, 0);

        if (threadCount == 1 && !drawsRandomly) {
            // One thread: every crystal's pairs are summed as they are found,
            // over all test distances at once, with no pair lists.
            static thread_local std::vector<PartnerData> crystal;
            crystal.resize(count);
            for (std::size_t k = 0; k < count; ++k)
                crystal[k] = PartnerData{centre[k].x, centre[k].y, centre[k].z,
                                         marks[k],    border[k],   lastGuard[k]};
            const PairInputs inputs{crystal.data(), count,   reach, ascending,
                                    countGuards,    &ladder, kernel};
            // The sums with room for blocks of eight below l = 1 (L) and
            // for the kernel terms' lanes past n (as the test distances).
            const std::size_t below = 16;
            std::vector<double> roomy(8 * (below + padded));
            double* const at[8] = {L.data(),    Lgd.data(),   PCF.data(),   MCF.data(),
                                   MCF3.data(), PCFgd.data(), MCFgd.data(), MCF3gd.data()};
            double* room[8];
            for (std::size_t q = 0; q < 8; ++q) {
                room[q] = roomy.data() + q * (below + padded) + below;
                std::copy(at[q], at[q] + len, room[q]);
            }
            std::vector<long> roomyCounts(2 * padded);
            long* const counts = roomyCounts.data();
            long* const guardCounts = counts + padded;
            std::copy(pairCount.begin(), pairCount.end(), counts);
            std::copy(guardPairCount.begin(), guardPairCount.end(), guardCounts);
            const CFSums fusedSums{room[0], room[1], room[2], room[3], room[4],
                                   room[5], room[6], room[7], counts,  guardCounts};
            // With ascending test distances a centre is at least h_l from
            // the border for l = 1 .. its last guarded l: whole counts, kept
            // as differences and added up at the end.
            std::vector<long> centreSteps(ascending ? len + 1 : 0);
            slices[0].found.scratch.inOrder = true;  // queried for i = 0, 1, 2, ...
            withOverlap([&](auto overlap) {
                SumAllPairs(
                    inputs, grid, overlap,
                    [&](std::size_t i) {
                        ctx.reporter.progress(static_cast<double>(i));
                        if (!ascending) {
                            addGuards(border[i]);
                        } else if (lastGuard[i] >= 1) {
                            ++centreSteps[1];
                            --centreSteps[static_cast<std::size_t>(lastGuard[i]) + 1];
                        }
                    },
                    fusedSums, slices[0].guardSteps.data(), slices[0].found);
            });
            for (long l = 1, running = 0; ascending && l <= n; ++l) {
                running += centreSteps[static_cast<std::size_t>(l)];
                guardCount[static_cast<std::size_t>(l)] += running;
            }
            for (std::size_t q = 0; q < 8; ++q) std::copy(room[q], room[q] + len, at[q]);
            std::copy(counts, counts + len, pairCount.begin());
            std::copy(guardCounts, guardCounts + len, guardPairCount.begin());
        } else {
            // Several threads (or random edge corrections): first the pairs,
            // their distances and edge corrections are found (slices of i on
            // several threads); then the sums are made, each thread owning a
            // range of test distances and going through all pairs in order.
            // The crystals' pairs are gathered and summed one block of crystals
            // after the other, so the pair lists hold one block's pairs however
            // large the dataset; every sum still receives its terms in the order
            // of the full scan, so the blocks change nothing but the memory.
            const std::size_t block = std::max<std::size_t>(ctx.pairBlock, 1);
            for (Pairs& slice : slices) slice.found.scratch.inOrder = false;
            for (std::size_t blockStart = 0; blockStart < count; blockStart += block) {
                const std::size_t blockEnd = std::min(count, blockStart + block);
                for (Pairs& slice : slices) {
                    slice.start.clear();
                    slice.scan.clear();
                    slice.partner.clear();
                    slice.d.clear();
                    slice.u.clear();
                    slice.kernelHi.clear();
                    slice.firstCount.assign(len + 1, 0);
                }
                withOverlap([&](auto overlap) {
                    ParallelFor(
                        pool, blockEnd - blockStart,
                        [&](std::size_t part, std::size_t from, std::size_t to) {
                            const std::size_t first = blockStart + from, last = blockStart + to;
                            Pairs& out = slices[part];
                            const std::size_t expected = (last - first) * 128;
                            out.start.reserve(last - first + 1);
                            out.partner.reserve(expected);
                            out.d.reserve(expected);
                            out.u.reserve(expected);
                            out.scan.reserve(expected);
                            out.kernelHi.reserve(expected);
                            Candidates& found = out.found;
                            for (std::size_t i = first; i < last; ++i) {
                                out.start.push_back(out.partner.size());
                                const std::size_t m = found.Find(grid, i, count);
                                const Point3DFloat ci = centre[i];
                                for (std::size_t j = 0; j < m; ++j) {
                                    const std::int32_t k = found.index[j];
                                    const auto ks = static_cast<std::size_t>(k);
                                    const double d = std::sqrt(found.squared[j]);
                                    if (d > reach) continue;
                                    const Point3DFloat& ck = centre[ks];
                                    const double u =
                                        overlap(std::fabs(ci.x - ck.x), std::fabs(ci.y - ck.y),
                                                std::fabs(ci.z - ck.z));
                                    out.partner.push_back(k);
                                    out.d.push_back(d);
                                    out.u.push_back(u);
                                    const bool regular = ascending && std::isfinite(d);
                                    int lo = 1, kernelLo = 1, kernelHi = n;
                                    if (regular) ladder.Place(d, lo, kernelLo, kernelHi);
                                    out.scan.push_back(Scan{drawsRandomly ? 0 : 2 / u, lo,
                                                            regular ? kernelLo : 0});
                                    out.kernelHi.push_back(kernelHi);
                                    ++out.firstCount[static_cast<std::size_t>(std::min(lo, n + 1))];
                                    if (countGuards && regular)
                                        StepGuards(out.guardSteps.data(), lo, lastGuard[i],
                                                   lastGuard[ks]);
                                }
                            }
                            out.start.push_back(out.partner.size());
                        });
                });

                // Progress, guard counts and (for facet sets) the random edge
                // corrections on this thread, crystal by crystal.
                {
                    // A hull's corrections are drawn for many pairs at once.
                    const bool hullBatches = drawsRandomly && HullEstimatesApply(region);
                    HullCorrectionQueue hull(region, ctx.prefs.numCFOffsetVolPts, ctx.rng, pool);
                    for (std::size_t i = blockStart, s = 0; hullBatches && s < slices.size(); ++s)
                        for (std::size_t local = 0; local + 1 < slices[s].start.size();
                             ++local, ++i)
                            for (std::size_t q = slices[s].start[local];
                                 q < slices[s].start[local + 1]; ++q)
                                hull.Add(centre[i] -
                                         centre[static_cast<std::size_t>(slices[s].partner[q])]);
                    std::size_t i = blockStart;
                    for (Pairs& slice : slices) {
                        for (std::size_t local = 0; local + 1 < slice.start.size(); ++local, ++i) {
                            ctx.reporter.progress(static_cast<double>(i));
                            addGuards(border[i]);
                            if (!drawsRandomly) continue;
                            for (std::size_t q = slice.start[local]; q < slice.start[local + 1];
                                 ++q) {
                                slice.u[q] =
                                    hullBatches
                                        ? hull.Next()
                                        : correction.OffsetIntersectVol(
                                              centre[i],
                                              centre[static_cast<std::size_t>(slice.partner[q])]);
                                slice.scan[q].twoOverU = 2 / slice.u[q];
                            }
                        }
                    }
                }

                // Share the test distances out by the work they receive: every
                // pair from its first l on, and a few kernel terms near it.
                std::vector<double> work(len + 1, 0);
                {
                    long long running = 0;
                    for (int l = 1; l <= n; ++l) {
                        long long here = 0;
                        for (const Pairs& slice : slices)
                            here += slice.firstCount[static_cast<std::size_t>(l)];
                        running += here;
                        // An L term is one addition; a kernel term costs some forty.
                        work[static_cast<std::size_t>(l)] =
                            static_cast<double>(running) + 80.0 * static_cast<double>(here);
                    }
                }
                double total = 0;
                for (int l = 1; l <= n; ++l) total += work[static_cast<std::size_t>(l)];
                const std::size_t ranges = std::max<std::size_t>(
                    1,
                    std::min<std::size_t>(threadCount, static_cast<std::size_t>(std::max(n, 0))));
                std::vector<int> rangeStart(ranges + 1, n + 1);
                {
                    rangeStart[0] = 1;
                    double running = 0;
                    std::size_t next = 1;
                    for (int l = 1; l <= n && next < ranges; ++l) {
                        running += work[static_cast<std::size_t>(l)];
                        if (running >=
                            total * static_cast<double>(next) / static_cast<double>(ranges))
                            rangeStart[next++] = l + 1;
                    }
                }

                std::vector<long>& outerPairCount = pairCount;
                std::vector<long>& outerGuardPairCount = guardPairCount;
                ParallelFor(
                    pool, ranges, [&](std::size_t, std::size_t firstRange, std::size_t lastRange) {
                        for (std::size_t range = firstRange; range < lastRange; ++range) {
                            const int a = rangeStart[range], b = rangeStart[range + 1] - 1;
                            if (a > b) continue;
                            // Sums of this range of test distances, kept apart from the
                            // other threads' (no shared cache lines while adding),
                            // starting from the record's values and copied back at the end.
                            std::vector<double> myL(len), myLgd(len), myPCF(len), myMCF(len),
                                myMCF3(len), myPCFgd(len), myMCFgd(len), myMCF3gd(len);
                            std::vector<long> mypairCount(len), myguardPairCount(len);
                            auto exchange = [&](bool back) {
                                for (int l = a; l <= b; ++l) {
                                    const std::size_t ls = static_cast<std::size_t>(l);
                                    std::vector<double>* const mine[] = {
                                        &myL,    &myLgd,   &myPCF,   &myMCF,
                                        &myMCF3, &myPCFgd, &myMCFgd, &myMCF3gd};
                                    std::vector<double>* const theirs[] = {
                                        &stats.L(),     &stats.Lgd(),   &stats.PCF(),
                                        &stats.MCF(),   &stats.MCF3(),  &stats.PCFgd(),
                                        &stats.MCFgd(), &stats.MCF3gd()};
                                    for (int q = 0; q < 8; ++q) {
                                        if (back)
                                            (*theirs[q])[ls] = (*mine[q])[ls];
                                        else
                                            (*mine[q])[ls] = (*theirs[q])[ls];
                                    }
                                    if (back) {
                                        outerPairCount[ls] = mypairCount[ls];
                                        outerGuardPairCount[ls] = myguardPairCount[ls];
                                    } else {
                                        mypairCount[ls] = outerPairCount[ls];
                                        myguardPairCount[ls] = outerGuardPairCount[ls];
                                    }
                                }
                            };
                            exchange(false);
                            const CFSums mine{myL.data(),         myLgd.data(),
                                              myPCF.data(),       myMCF.data(),
                                              myMCF3.data(),      myPCFgd.data(),
                                              myMCFgd.data(),     myMCF3gd.data(),
                                              mypairCount.data(), myguardPairCount.data()};
                            std::size_t i = blockStart;
                            for (const Pairs& slice : slices) {
                                for (std::size_t local = 0; local + 1 < slice.start.size();
                                     ++local, ++i) {
                                    const double gi = border[i];
                                    const Scan* const scan = slice.scan.data();
                                    for (std::size_t q = slice.start[local];
                                         q < slice.start[local + 1]; ++q) {
                                        // Nothing for this range below the pair's first kernel
                                        // term.
                                        const int firstKernel = scan[q].kernelLo;
                                        if (firstKernel > b) continue;
                                        const auto ks = static_cast<std::size_t>(slice.partner[q]);
                                        if (firstKernel == 0) {
                                            AddPairTerms(mine, h.data(), c, kernel.raeburn,
                                                         slice.d[q], slice.u[q], gi, border[ks],
                                                         marks[i], marks[ks], a, b, a, b);
                                            continue;
                                        }
                                        const int lo = scan[q].lo;
                                        if (lo <= b)
                                            AddLTerms(mine, std::max(lo, a), b, scan[q].twoOverU,
                                                      !countGuards, lastGuard[i], lastGuard[ks]);
                                        const int kernelLo = std::max(firstKernel, a);
                                        const int kernelHi = std::min(slice.kernelHi[q], b);
                                        if (kernelLo > kernelHi) continue;
                                        AddKernelRange(mine, kernel, kernelLo, kernelHi, slice.d[q],
                                                       slice.u[q], gi, border[ks], marks[i],
                                                       marks[ks]);
                                    }
                                }
                            }
                            exchange(true);
                        }
                    });
            }
        }
        if (countGuards) {
            long long running = 0;
            for (int l = 1; l <= n; ++l) {
                for (const Pairs& slice : slices)
                    running += slice.guardSteps[static_cast<std::size_t>(l)];
                Lgd[static_cast<std::size_t>(l)] += static_cast<double>(running);
            }
        }
        kept = std::move(slices);
    }

    stats.intensitySquared = FindIntensitySquared(ctx, stats, region, holes);
    const double lambda2 = stats.intensitySquared;
    const double lambda = stats.intensity;
    // A hull's guard volumes (Monte Carlo, one distance after another) are
    // drawn for all distances at once, on all threads.
    const bool hullGuards = !ctx.straightforward && HullEstimatesApply(region);
    const std::vector<double> hullGuard =
        hullGuards ? HullGuardVolumes(region, holes, h, guardCount, ctx.prefs.MCReps, ctx.rng,
                                      WorkersOf(ctx))
                   : std::vector<double>();
    auto guardVolume = [&](std::size_t l, double hl) {
        return hullGuards ? hullGuard[l] : VolumeMinusGuard(ctx, region, holes, hl);
    };
    for (int l = 1; l <= n; ++l) {
        const std::size_t ls = static_cast<std::size_t>(l);
        const double hl = h[ls];
        L[ls] = std::pow(L[ls] / lambda2 * 0.75 / kPi, 1.0 / 3.0) - hl;
        PCF[ls] = PCF[ls] / lambda2;
        MCF[ls] = MCF[ls] / (mu * mu * lambda2);
        MCF[ls] = PCF[ls] != 0 ? MCF[ls] / PCF[ls] : 0;
        if (pairCount[ls] != 0) MCF3[ls] = MCF3[ls] / (static_cast<double>(pairCount[ls]) * mu);
        if (guardCount[ls] >= 1)
            Lgd[ls] =
                std::pow(Lgd[ls] / (guardVolume(ls, hl) * lambda2) * 0.75 / kPi, 1.0 / 3.0) - hl;
        const double guards = static_cast<double>(guardCount[ls]);
        PCFgd[ls] = PCFgd[ls] / (guards * lambda);
        MCFgd[ls] = MCFgd[ls] / (guards * mu * mu * lambda);
        MCFgd[ls] = PCFgd[ls] != 0 ? MCFgd[ls] / PCFgd[ls] : 0;
        if (guardPairCount[ls] != 0)
            MCF3gd[ls] = MCF3gd[ls] / (static_cast<double>(guardPairCount[ls]) * mu);
    }
}

}  // namespace korvale
