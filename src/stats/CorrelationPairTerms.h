#pragma once
// The terms one pair adds to the sums of the correlation functions, one
// test distance at a time: the plain route every pair can take, and the
// ranges the indexed passes hand it. Inline, as they run once per pair.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/NumericHelpers.h"
#include "stats/EdgeCorrection.h"

namespace korvale::cf {

// The sums the correlation functions are made of, per test distance.
struct CFSums {
    double *L, *Lgd, *PCF, *MCF, *MCF3, *PCFgd, *MCFgd, *MCF3gd;
    long *pairCount, *guardPairCount;
};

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
    bool wide;     // the processor has AVX2 (and the build its code)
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

// The differences of the L guard counts of a regular pair whose centres'
// last guarded test distances are lastI and lastK.
inline void StepGuards(long long* steps, int lo, int lastI, int lastK) {
    for (const int lastL : {lastI, lastK}) {
        if (lastL < lo) continue;
        ++steps[static_cast<std::size_t>(lo)];
        --steps[static_cast<std::size_t>(lastL) + 1];
    }
}

// A centre at border distance gi counted at every test distance l = 1 .. n
// with gi >= h_l.
inline void AddCentreGuards(long* guardCount, const double* h, int n, double gi) {
    for (int l = 1; l <= n; ++l)
        if (gi >= h[static_cast<std::size_t>(l)]) ++guardCount[static_cast<std::size_t>(l)];
}

}  // namespace korvale::cf
