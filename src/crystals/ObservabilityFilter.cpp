// The two observability criteria for overlapping crystal pairs: measuring
// them from a dataset, and merging the pairs that fail them.
//
// For an overlapping pair, L is the crystal with the larger radius (the
// earlier one on equal radii) and S the other; x0 is the distance from L's
// centre to the plane of the circle in which the spheres meet. Criterion 1
// compares d / x0 with a1, criterion 2 compares (rL + d + rS) / rS with a2.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "geometry/NumericHelpers.h"
#include "io/Format.h"

namespace korvale {

namespace {

struct PairGeometry {
    bool overlaps = false;
    bool bIsLarger = false;  // B plays L
    double d = 0, rL = 0, rS = 0, x0 = 0;
};

PairGeometry Measure(const Crystal& A, const Crystal& B) {
    PairGeometry g;
    g.d = A.center.Distance(B.center);
    g.overlaps = A.r + B.r > g.d;
    g.bIsLarger = B.r > A.r;
    g.rL = g.bIsLarger ? B.r : A.r;
    g.rS = g.bIsLarger ? A.r : B.r;
    g.x0 = (g.d * g.d + g.rL * g.rL - g.rS * g.rS) / (2 * g.d);
    return g;
}

}  // namespace

void CrystalArray::FindObservabilityValues(double percent, double& a1, double& a2) {
    const std::size_t n = xls.size();
    engine->setupProgress("Determining observability criteria", nullptr, nullptr, nullptr, -1, 0,
                          static_cast<double>(n), 0, false);
    std::vector<double> q1s, q2s;
    for (std::size_t i = 0; i < n; ++i) {
        engine->progress(static_cast<double>(i));
        for (std::size_t j = i + 1; j < n; ++j) {
            const PairGeometry g = Measure(xls[i], xls[j]);
            if (!g.overlaps) continue;
            q1s.push_back(g.d / g.x0);
            q2s.push_back((g.rL + g.d + g.rS) / g.rS);
        }
    }
    // The two lists are sorted apart: a1 and a2 need not come from one pair.
    std::sort(q1s.begin(), q1s.end());
    std::sort(q2s.begin(), q2s.end());
    const std::size_t m = q1s.size();

    if (m == 0) {
        // Nothing to pick a percentile from. Criteria of 0 let no pair fail,
        // which is also all the filter could do: it only merges overlapping
        // pairs, and there are none.
        a1 = 0;
        a2 = 0;
        engine->log(FormatC("Measured Observability Values for 0 impinged crystals.\n"
                            "No crystals overlap, so no pair can be merged; observability "
                            "criteria used are: a1=%g, and a2=%g.\n",
                            a1, a2));
        return;
    }

    const double raw = std::trunc(static_cast<double>(m) * percent * 0.01);
    std::size_t k = 0;
    if (raw >= static_cast<double>(m - 1))
        k = m - 1;
    else if (raw > 0)
        k = static_cast<std::size_t>(raw);
    a1 = q1s[k];
    a2 = q2s[k];
    engine->log(FormatC("Measured Observability Values for %d impinged crystals.\n"
                        "Observability criteria used are: a1=%g, and a2=%g.\n",
                        static_cast<int>(m), a1, a2));
}

void CrystalArray::FilterForObservability(double a1, double a2, std::int16_t& crit1Rejects,
                                          std::int16_t& crit2Rejects) {
    // The counters are part of the interface but this filter leaves them as
    // they are.
    (void)crit1Rejects;
    (void)crit2Rejects;
    const std::size_t n = xls.size();
    engine->setupProgress("Removing unobservable crystals", nullptr, nullptr, nullptr, -1, 0,
                          static_cast<double>(n), 0, false);
    engine->log("Beginning Observability Filter\n");
    engine->log(FormatC("Removing illegal crystals: Started with %d crystals.\n", static_cast<int>(n)));

    std::size_t i = 0;
    while (i < xls.size()) {
        bool merged = false;
        for (std::size_t j = i + 1; j < xls.size(); ++j) {
            const Crystal& A = xls[i];
            const Crystal& B = xls[j];
            const PairGeometry g = Measure(A, B);
            if (!g.overlaps) continue;
            int criterion = 0;
            if (g.x0 * a1 > g.d)
                criterion = 1;
            else if (g.rS * a2 > g.rL + g.d + g.rS)
                criterion = 2;
            if (criterion == 0) continue;

            // One crystal of the union's volume at the volume-weighted centroid.
            const Crystal& L = g.bIsLarger ? B : A;
            const Crystal& S = g.bIsLarger ? A : B;
            const double VL = kFourPi * g.rL * g.rL * g.rL / 3;
            const double VS = kFourPi * g.rS * g.rS * g.rS / 3;
            const double hL = g.rL - g.x0;
            const double hS = g.rS - (g.d - g.x0);
            const double capL = kPi * hL * hL * (3 * g.rL - hL) / 3;
            const double capS = kPi * hS * hS * (3 * g.rS - hS) / 3;
            const double V = VL + VS - capL - capS;
            Crystal C;
            C.center = L.center * (VL / (VL + VS)) + S.center * (VS / (VL + VS));
            C.r = CubeRoot(0.75 * V / kPi);

            engine->log(FormatC("Tossed out a pair due to criterion #%d; numbers were %d and %d, and "
                                "added a new one, number %d\n",
                                criterion, static_cast<int>(i), static_cast<int>(j),
                                static_cast<int>(xls.size()) - 1));
            RemoveItem(j);
            RemoveItem(i);
            PushXl(C);
            merged = true;
            break;
        }
        // After a merge index i holds the crystal that followed A.
        if (!merged) ++i;
    }
    RebuildList();
}

}  // namespace korvale
