/*
 * Places one observed curve among simulated ones and turns that place into p-values and a band.
 * TestedDistances picks the indices where every curve is finite, and the tests then read the
 * curves only there. ErlTest orders whole curves by their pointwise ranks and spans the envelope
 * over the less extreme ones, while MadTest and DclfTest each hand DeviationTest their own fold.
 * No state is kept between calls.
 */
#include "stats/GlobalEnvelopeTests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace korvale {

namespace {

// The curve i of the set: 0 the observed curve, 1 .. s the simulated ones.
double Value(const std::vector<double>& observed, const std::vector<std::vector<double>>& simulated,
             std::size_t i, std::size_t k) {
    return i == 0 ? observed[k] : simulated[i - 1][k];
}

// The step between distances, the weight of each term of the DCLF sum.
double DistanceStep(const std::vector<double>& r) {
    // Only the first gap is read, so distances count as evenly spaced: 2, 4, 6 gives 2. A single
    // distance 3 gives 3, and an empty list gives 1.
    if (r.size() >= 2 && r[1] > r[0]) return r[1] - r[0];
    return !r.empty() && r[0] > 0 ? r[0] : 1.0;
}

using Deviation = double (*)(double sum, double d);

// The Monte Carlo test with the statistic folded from the deviations by
// `fold` (start 0): observed against the mean of all simulations, each
// simulation against the mean of the others.
MonteCarloResult DeviationTest(const std::vector<double>& observed,
                               const std::vector<std::vector<double>>& simulated,
                               const std::vector<std::size_t>& indices, Deviation fold,
                               double scale) {
    const std::size_t s = simulated.size();
    // Each simulation is compared with the mean of the other s - 1, so a single simulation would
    // divide by zero.
    if (s < 2) return {std::nan(""), std::nan("")};
    std::vector<double> sums(indices.size(), 0.0);
    // Summing once lets the later loop take the mean of the others as (sum - v) / (s - 1): for 1,
    // 2, 6 the sum is 9, and 6 is compared with 3 / 2 = 1.5.
    for (std::size_t j = 0; j < indices.size(); ++j)
        for (const std::vector<double>& curve : simulated) sums[j] += curve[indices[j]];
    double obs = 0;
    for (std::size_t j = 0; j < indices.size(); ++j)
        obs = fold(obs, observed[indices[j]] - sums[j] / static_cast<double>(s));
    obs *= scale;
    std::size_t atLeast = 0;
    for (const std::vector<double>& curve : simulated) {
        double stat = 0;
        for (std::size_t j = 0; j < indices.size(); ++j) {
            const double v = curve[indices[j]];
            stat = fold(stat, v - (sums[j] - v) / static_cast<double>(s - 1));
        }
        if (stat * scale >= obs) ++atLeast;
    }
    // The observed curve counts itself, so p is never 0: with 19 simulations, none of them as
    // large, p = 1 / 20 = 0.05, which Rejects still takes at the default level.
    return {obs, static_cast<double>(1 + atLeast) / static_cast<double>(s + 1)};
}

}  // namespace

std::vector<std::size_t> TestedDistances(const std::vector<double>& r,
                                         const std::vector<double>& observed,
                                         const std::vector<std::vector<double>>& simulated,
                                         const std::optional<DistanceRange>& range) {
    std::vector<std::size_t> indices;
    const std::size_t n = std::min(r.size(), observed.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (range && (r[k] < range->low || r[k] > range->high)) continue;
        bool defined = std::isfinite(observed[k]);
        for (std::size_t i = 0; defined && i < simulated.size(); ++i)
            defined = k < simulated[i].size() && std::isfinite(simulated[i][k]);
        if (defined) indices.push_back(k);
    }
    return indices;
}

ErlResult ErlTest(const std::vector<double>& r, const std::vector<double>& observed,
                  const std::vector<std::vector<double>>& simulated,
                  const std::vector<std::size_t>& indices, double alpha) {
    const std::size_t curves = simulated.size() + 1;
    const std::size_t d = indices.size();
    // ranks[i][j]: the two-sided pointwise rank of curve i at tested distance j.
    std::vector<std::vector<double>> ranks(curves, std::vector<double>(d));
    std::vector<std::size_t> order(curves);
    for (std::size_t j = 0; j < d; ++j) {
        const std::size_t k = indices[j];
        std::iota(order.begin(), order.end(), std::size_t{0});
        // This is a valid ordering only without not-a-number values, so the indices must be ones
        // where every curve is finite.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return Value(observed, simulated, a, k) < Value(observed, simulated, b, k);
        });
        for (std::size_t first = 0; first < curves;) {
            std::size_t last = first;
            const double v = Value(observed, simulated, order[first], k);
            while (last + 1 < curves && Value(observed, simulated, order[last + 1], k) == v) ++last;
            // Mid-rank of the tie group (ranks from 1), and its rank from above.
            const double low = 0.5 * static_cast<double>(first + last) + 1.0;
            // For the values 3, 5, 5, 9 the tie covers positions 1 and 2, so low = 1.5 + 1 = 2.5
            // and high = 5 - 2.5 = 2.5; the 9 has low 4 and high 1, and so ranks 1 like the 3.
            const double high = static_cast<double>(curves) + 1.0 - low;
            for (std::size_t p = first; p <= last; ++p) ranks[order[p]][j] = std::min(low, high);
            first = last + 1;
        }
    }
    // Puts each curve's most extreme ranks first; from here on column j no longer belongs to
    // distance j.
    for (std::vector<double>& row : ranks) std::sort(row.begin(), row.end());

    // Lexicographic order of the sorted rank vectors: the most extreme first.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    std::vector<double> measure(curves);
    for (std::size_t first = 0; first < curves;) {
        std::size_t last = first;
        while (last + 1 < curves && ranks[order[last + 1]] == ranks[order[first]]) ++last;
        // Tied curves share the position of the last of their group: with positions 1 and 2 of
        // four curves tied, both get 3 / 4.
        for (std::size_t p = first; p <= last; ++p)
            measure[order[p]] = static_cast<double>(last + 1) / static_cast<double>(curves);
        first = last + 1;
    }

    ErlResult result;
    result.measure = measure[0];
    std::size_t asExtreme = 0;
    for (double e : measure)
        if (e <= measure[0]) ++asExtreme;
    result.pValue = static_cast<double>(asExtreme) / static_cast<double>(curves);

    // The critical measure: the largest E with at most alpha (s + 1) smaller
    // ones. The measures sorted ascending are the measures in `order`.
    const double allowed = alpha * static_cast<double>(curves) + 1e-9;
    double critical = measure[order[0]];
    for (std::size_t p = 0; p < curves; ++p) {
        // p measures lie before position p; those equal to it are not smaller.
        const double e = measure[order[p]];
        // Goes back to the start of the tie group, so that equal measures do not count as smaller.
        // Twenty distinct curves at alpha 0.05 allow one smaller, so position 1 is the last to
        // pass and critical becomes 2 / 20 = 0.1.
        std::size_t smaller = p;
        while (smaller > 0 && measure[order[smaller - 1]] == e) --smaller;
        if (static_cast<double>(smaller) <= allowed) critical = e;
    }

    result.lower.assign(d, std::numeric_limits<double>::infinity());
    result.upper.assign(d, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < curves; ++i) {
        // The observed curve is treated like the others: if its measure reaches critical, it
        // widens the band to include itself, and no exits can follow.
        if (measure[i] < critical) continue;
        for (std::size_t j = 0; j < d; ++j) {
            const double v = Value(observed, simulated, i, indices[j]);
            result.lower[j] = std::min(result.lower[j], v);
            result.upper[j] = std::max(result.upper[j], v);
        }
    }
    // Runs of consecutive tested distances outside the envelope on one side.
    bool wasOutside = false, wasAbove = false;
    for (std::size_t j = 0; j < d; ++j) {
        const double v = observed[indices[j]];
        const bool outside = v < result.lower[j] || v > result.upper[j];
        if (!outside) {
            wasOutside = false;
            continue;
        }
        const bool above = v > result.upper[j];
        const double at = indices[j] < r.size() ? r[indices[j]] : std::nan("");
        // wasOutside is set only after an exit was added, so back() exists here. A jump straight
        // from above to below opens a new exit.
        if (wasOutside && wasAbove == above)
            result.exits.back().to = at;
        else
            result.exits.push_back({above, at, at});
        wasOutside = true;
        wasAbove = above;
    }
    return result;
}

MonteCarloResult MadTest(const std::vector<double>& observed,
                         const std::vector<std::vector<double>>& simulated,
                         const std::vector<std::size_t>& indices) {
    return DeviationTest(
        observed, simulated, indices,
        [](double sum, double d) { return std::max(sum, std::fabs(d)); }, 1.0);
}

MonteCarloResult DclfTest(const std::vector<double>& r, const std::vector<double>& observed,
                          const std::vector<std::vector<double>>& simulated,
                          const std::vector<std::size_t>& indices) {
    // The step multiplies observed and simulated sums alike, so apart from rounding it changes the
    // reported statistic but not the p-value.
    return DeviationTest(
        observed, simulated, indices, [](double sum, double d) { return sum + d * d; },
        DistanceStep(r));
}

}  // namespace korvale
