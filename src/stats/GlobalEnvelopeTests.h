#pragma once
// Global envelope tests of one curve against the curves of s simulations of
// the null model: tests whose error rate holds for the curve as a whole,
// where a pointwise band is left somewhere far more often than its nominal
// rate. Pure arithmetic on curves already computed; no input or output.
//
//  - The global rank envelope with the extreme rank length (ERL) ordering,
//    two-sided (Myllymäki, Mrkvička, Grabarnik, Seijo & Hahn, "Global
//    envelope tests for spatial processes", J. R. Statist. Soc. B 79 (2017)
//    381-404): at each distance the observed curve and the s simulated ones
//    are ranked together (mid-ranks for ties), each curve's pointwise rank
//    is the smaller of its ranks from below and from above, and the curves
//    are ordered lexicographically by their rank vectors sorted ascending.
//    E_i = #{j : R_j <= R_i} / (s + 1) (the most extreme curve has the
//    smallest E); p = #{i : E_i <= E_1} / (s + 1), ties counted against the
//    observed curve. The 100 (1 - alpha) % global envelope spans the curves
//    whose E is at least the critical E_alpha: the largest E value such that
//    at most alpha (s + 1) curves have a smaller one.
//  - The maximum absolute deviation (MAD) and Diggle-Cressie-Loosmore-Ford
//    (DCLF) Monte Carlo tests: the observed curve's deviation from the mean
//    of all s simulated curves, each simulated curve's from the mean of the
//    other s - 1; MAD = max_k |T(r_k) - m(r_k)|, DCLF = sum_k (T(r_k) -
//    m(r_k))^2 dr (dr the step between distances); p = (1 + #{simulated
//    statistic >= observed}) / (s + 1).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvale {

// The level of the verdicts and of the global envelope.
inline constexpr double kGlobalTestLevel = 0.05;

// An interval of distances, both ends included.
struct DistanceRange {
    double low = 0, high = 0;
};

// The distance indices the tests use: those where the observed value and
// every simulated value are finite, within `range` when one is given.
std::vector<std::size_t> TestedDistances(const std::vector<double>& r,
                                         const std::vector<double>& observed,
                                         const std::vector<std::vector<double>>& simulated,
                                         const std::optional<DistanceRange>& range);

// One run of distances where the observed curve leaves the global envelope,
// above or below it.
struct BandExit {
    bool above = false;
    double from = 0, to = 0;
};

struct ErlResult {
    double measure = 0;  // E_1 of the observed curve
    double pValue = 0;
    // The global envelope at each tested distance (in order of `indices`).
    std::vector<double> lower, upper;
    std::vector<BandExit> exits;
};

struct MonteCarloResult {
    double statistic = 0;
    double pValue = 0;
};

// Each test takes the curves at the tested distance indices; `simulated`
// holds s >= 1 curves, each as long as `observed`. `indices` must not be
// empty.
ErlResult ErlTest(const std::vector<double>& r, const std::vector<double>& observed,
                  const std::vector<std::vector<double>>& simulated,
                  const std::vector<std::size_t>& indices, double alpha = kGlobalTestLevel);
MonteCarloResult MadTest(const std::vector<double>& observed,
                         const std::vector<std::vector<double>>& simulated,
                         const std::vector<std::size_t>& indices);
MonteCarloResult DclfTest(const std::vector<double>& r, const std::vector<double>& observed,
                          const std::vector<std::vector<double>>& simulated,
                          const std::vector<std::size_t>& indices);

// The rejection rule of every test at `level`: p <= level.
inline bool Rejects(double pValue, double level = kGlobalTestLevel) { return pValue <= level; }

}  // namespace korvale
