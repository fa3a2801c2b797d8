#include "stats/TestDistanceLadder.h"

#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(KORVALE_NO_WIDE_VECTORS)
#define KORVALE_WIDE_LADDER 1
#include <immintrin.h>
#endif

namespace korvale::cf {

Ladder::Ladder(const double* h, int n, double c, double top) : h_(n + 2), n_(n), c_(c) {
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

// Place where the bins do not hold the answer.
void Ladder::Walk(double d, int& lo, int& kernelLo, int& kernelHi) const {
    lo = First<false>(d);
    const double margin = 1e-9 * (std::fabs(d) + c_);
    kernelLo = First<false>(d - c_ - margin);
    kernelHi = First<true>(d + c_ + margin) - 1;
}

#if defined(KORVALE_WIDE_LADDER)
__attribute__((target("avx2"))) int Ladder::PlaceAllWide(const double* d, std::size_t count,
                                                         int* lo, int* kernelLo,
                                                         int* kernelHi) const {
    const __m256d inv = _mm256_set1_pd(pairInv_), top = _mm256_set1_pd(pairBins_),
                  zero = _mm256_setzero_pd();
    const __m128i low21 = _mm_set1_epi32(0x1fffff), low5 = _mm_set1_epi32(31),
                  one = _mm_set1_epi32(1);
    const auto* const spots = reinterpret_cast<const int*>(spots_.data());
    __m128i widest = _mm_setzero_si128();
    int width = 0;
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        // The bin as Place finds it: 0 for f not above 0 (max takes its
        // second operand for a NaN), the last for f at or above it.
        const __m256d f = _mm256_mul_pd(_mm256_loadu_pd(d + j), inv);
        const __m128i bin = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(f, zero), top));
        const __m128i spot = _mm_i32gather_epi32(spots, bin, 4);
        const __m128i first = _mm_and_si128(spot, low21);
        const __m128i kernelFirst =
            _mm_sub_epi32(first, _mm_and_si128(_mm_srli_epi32(spot, 21), low5));
        const __m128i kernelLast =
            _mm_sub_epi32(_mm_add_epi32(first, _mm_and_si128(_mm_srli_epi32(spot, 26), low5)), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + j), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kernelLo + j), kernelFirst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kernelHi + j), kernelLast);
        // (A bin without the whole answer holds 0: width 0 in its lanes.)
        widest = _mm_max_epi32(widest, _mm_add_epi32(_mm_sub_epi32(kernelLast, kernelFirst), one));
        const int whole = _mm_movemask_ps(_mm_castsi128_ps(spot));
        if (whole != 15) {
            for (int q = 0; q < 4; ++q) {
                if (whole >> q & 1) continue;
                const std::size_t at = j + static_cast<std::size_t>(q);
                Walk(d[at], lo[at], kernelLo[at], kernelHi[at]);
                width = std::max(width, kernelHi[at] - kernelLo[at] + 1);
            }
        }
    }
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), widest);
    width = std::max({width, lanes[0], lanes[1], lanes[2], lanes[3]});
    for (; j < count; ++j) {
        Place(d[j], lo[j], kernelLo[j], kernelHi[j]);
        width = std::max(width, kernelHi[j] - kernelLo[j] + 1);
    }
    return width;
}
#else
int Ladder::PlaceAllWide(const double* d, std::size_t count, int* lo, int* kernelLo,
                         int* kernelHi) const {
    return PlaceAll(d, count, lo, kernelLo, kernelHi, false);
}
#endif

}  // namespace korvale::cf
