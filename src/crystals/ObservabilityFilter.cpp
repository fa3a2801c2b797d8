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

#include "core/Format.h"
#include "core/NumericHelpers.h"
#include "core/RunContext.h"
#include "crystals/CellGrid.h"
#include "crystals/CrystalArray.h"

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

double MaxRadius(const std::vector<Crystal>& xls) {
    double m = -INFINITY;
    for (const Crystal& xl : xls) m = std::fmax(m, xl.r);
    return m;
}

// The criterion a pair fails (1 or 2), 0 when it passes or does not overlap.
int FailedCriterion(const PairGeometry& g, double a1, double a2) {
    if (!g.overlaps) return 0;
    if (g.x0 * a1 > g.d) return 1;
    if (g.rS * a2 > g.rL + g.d + g.rS) return 2;
    return 0;
}

// The crystal that replaces a pair: the union's volume at the volume-weighted
// centroid.
Crystal MergedCrystal(const Crystal& A, const Crystal& B, const PairGeometry& g) {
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
    return C;
}

// Counts of live entries by position, for turning an entry number into its
// current position in the array.
class LiveCounts {
  public:
    explicit LiveCounts(std::size_t capacity) : tree_(capacity + 1, 0) {}
    void Add(std::size_t k, int delta) {
        for (++k; k < tree_.size(); k += k & (~k + 1)) tree_[k] += delta;
    }
    // Live entries before k.
    int Before(std::size_t k) const {
        int sum = 0;
        for (; k > 0; k -= k & (~k + 1)) sum += tree_[k];
        return sum;
    }

  private:
    std::vector<int> tree_;
};

}  // namespace

void CrystalArray::FindObservabilityValues(RunContext& ctx, double percent, double& a1,
                                           double& a2) {
    const std::size_t n = xls.size();
    ctx.reporter.setupProgress(
        Phase("Determining observability criteria", 0, static_cast<double>(n), 0));
    std::vector<double> q1s, q2s;
    auto visit = [&](std::size_t i, std::size_t j) {
        const PairGeometry g = Measure(xls[i], xls[j]);
        if (!g.overlaps) return;
        q1s.push_back(g.d / g.x0);
        q2s.push_back((g.rL + g.d + g.rS) / g.rS);
    };
    if (ctx.straightforward) {
        for (std::size_t i = 0; i < n; ++i) {
            ctx.reporter.progress(static_cast<double>(i));
            for (std::size_t j = i + 1; j < n; ++j) visit(i, j);
        }
    } else {
        // Overlapping centres lie nearer than r + the largest radius; the
        // pairs are taken in the same order as the full scan.
        const double maxR = MaxRadius(xls);
        CellGrid grid;
        grid.Build(xls, TypicalSpacing(xls));
        CandidateList candidates;
        for (std::size_t i = 0; i < n; ++i) {
            ctx.reporter.progress(static_cast<double>(i));
            grid.CollectWithin(xls[i].center, xls[i].r + maxR, candidates,
                               static_cast<std::int32_t>(i));
            for (const std::int32_t j : candidates) visit(i, static_cast<std::size_t>(j));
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
        ctx.reporter.Log(
            FormatC("Measured Observability Values for 0 impinged crystals.\n"
                    "Observability criteria used are: a1=%g, and a2=%g.\n",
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
    ctx.reporter.Log(
        FormatC("Measured Observability Values for %d impinged crystals.\n"
                "Observability criteria used are: a1=%g, and a2=%g.\n",
                static_cast<int>(m), a1, a2));
}

void CrystalArray::FilterForObservability(RunContext& ctx, double a1, double a2, int& crit1Rejects,
                                          int& crit2Rejects) {
    // The counters are part of the interface but this filter leaves them as
    // they are.
    (void)crit1Rejects;
    (void)crit2Rejects;
    const std::size_t n = xls.size();
    ctx.reporter.setupProgress(
        Phase("Removing unobservable crystals", 0, static_cast<double>(n), 0));
    ctx.reporter.Log("Beginning Observability Filter\n");
    ctx.reporter.Log(
        FormatC("Removing illegal crystals: Started with %d crystals.\n", static_cast<int>(n)));

    auto report = [&](int criterion, std::size_t i, std::size_t j, std::size_t count) {
        ctx.reporter.Log(FormatC(
            "Tossed out a pair due to criterion #%d; numbers were %d and %d, and "
            "added a new one, number %d\n",
            criterion, static_cast<int>(i), static_cast<int>(j), static_cast<int>(count) - 1));
    };

    if (ctx.straightforward) {
        std::size_t i = 0;
        while (i < xls.size()) {
            bool merged = false;
            for (std::size_t j = i + 1; j < xls.size(); ++j) {
                const PairGeometry g = Measure(xls[i], xls[j]);
                const int criterion = FailedCriterion(g, a1, a2);
                if (criterion == 0) continue;
                const Crystal C = MergedCrystal(xls[i], xls[j], g);
                report(criterion, i, j, xls.size());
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
        return;
    }

    // The same walk over numbered entries: removing keeps the order of the
    // others and a merged crystal is appended, so the array is always the
    // live entries in entry order. The index finds the overlapping partners
    // (centres nearer than r + the largest radius); the first failing one in
    // entry order is the one the walk would meet first.
    std::vector<Crystal> entries = xls;
    std::vector<bool> live(entries.size(), true);
    LiveCounts counts(2 * entries.size() + 1);
    for (std::size_t k = 0; k < entries.size(); ++k) counts.Add(k, 1);
    std::size_t liveCount = entries.size();
    double maxR = MaxRadius(entries);
    CellGrid grid;
    {
        Point3DFloat low, high;
        low = high = entries.empty() ? Point3DFloat() : entries[0].center;
        for (const Crystal& xl : entries) {
            low = {std::fmin(low.x, xl.center.x), std::fmin(low.y, xl.center.y),
                   std::fmin(low.z, xl.center.z)};
            high = {std::fmax(high.x, xl.center.x), std::fmax(high.y, xl.center.y),
                    std::fmax(high.z, xl.center.z)};
        }
        grid.Reset(low, high, TypicalSpacing(entries), 2 * entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k)
            grid.Insert(static_cast<std::int32_t>(k), entries[k].center);
    }
    CandidateList candidates;
    for (std::size_t a = 0; a < entries.size(); ++a) {
        if (!live[a]) continue;
        grid.CollectWithin(entries[a].center, entries[a].r + maxR, candidates,
                           static_cast<std::int32_t>(a));
        for (const std::int32_t cb : candidates) {
            const auto b = static_cast<std::size_t>(cb);
            if (!live[b]) continue;
            const PairGeometry g = Measure(entries[a], entries[b]);
            const int criterion = FailedCriterion(g, a1, a2);
            if (criterion == 0) continue;
            const Crystal C = MergedCrystal(entries[a], entries[b], g);
            report(criterion, static_cast<std::size_t>(counts.Before(a)),
                   static_cast<std::size_t>(counts.Before(b)), liveCount);
            live[a] = live[b] = false;
            counts.Add(a, -1);
            counts.Add(b, -1);
            const std::size_t c = entries.size();
            entries.push_back(C);
            live.push_back(true);
            counts.Add(c, 1);
            --liveCount;
            maxR = std::fmax(maxR, C.r);
            grid.Insert(static_cast<std::int32_t>(c), C.center);
            break;
        }
    }
    xls.clear();
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (live[k]) xls.push_back(entries[k]);
    RebuildList();
}

}  // namespace korvale
