#pragma once
// Where a pair's distance falls among the test distances: its first L term
// and the range of test distances its kernel reaches, looked up in bins.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvale::cf {

// The ascending test distances h_1 .. h_n and where values fall among them.
class Ladder {
  public:
    // The distances h (h_1 > 0, ascending, finite), the kernel's half-width
    // c > 0, and the largest value looked up often (others cost a walk).
    // With n = 0 it only holds its ends.
    Ladder(const double* h, int n, double c, double top);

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
    // distances any of them has in its kernel range. (wide: four pairs at a
    // time with AVX2, where the processor and the build have it.)
    int PlaceAll(const double* d, std::size_t count, int* lo, int* kernelLo, int* kernelHi,
                 bool wide) const {
        if (wide) return PlaceAllWide(d, count, lo, kernelLo, kernelHi);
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
    void Walk(double d, int& lo, int& kernelLo, int& kernelHi) const;
    // PlaceAll in 256-bit registers (the same answers).
    int PlaceAllWide(const double* d, std::size_t count, int* lo, int* kernelLo,
                     int* kernelHi) const;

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

}  // namespace korvale::cf
