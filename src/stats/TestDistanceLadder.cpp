#include "stats/TestDistanceLadder.h"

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

}  // namespace korvale::cf
