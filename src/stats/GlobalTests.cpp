/*
 * Collects the observed and simulated values of each curve and gathers the test results in one
 * record. RunGlobalTests settles whether there are distances at all, cuts the curves to a common
 * indexing and passes them one by one to TestCurve. That function appends three rows per curve,
 * tested or not, and a band only for a tested one. The range must be stored in the results first,
 * because TestCurve reads it from there.
 */
#include "stats/GlobalTests.h"

#include <algorithm>
#include <cmath>

#include "stats/DistanceFunctions.h"
#include "stats/EnvelopeData.h"
#include "stats/Stats.h"

namespace korvale {

// A constant like this is private to its source file by default; the extern declaration in the
// included header is what makes it visible elsewhere.
const char* const kTooFewCrystalsReason =
    "too few crystals: no crystal lies farther from the region's border than from its nearest "
    "neighbour, so the mean separation is undefined and the correlation functions have no "
    "distances";

namespace {

// Indexed by the same c as measured.Curve(c) and the simulated curves, so the order here must
// match theirs.
constexpr const char* kCorrelationCurveNames[kNumCurves] = {"L",   "Lgd",  "PCF",   "PCFgd",
                                                            "MCF", "MCF3", "MCFgd", "MCF3gd"};

// The three tests of one curve, and its band.
void TestCurve(GlobalTestResults& results, const std::string& name, const std::vector<double>& r,
               const std::vector<double>& observed,
               const std::vector<std::vector<double>>& simulated) {
    const std::vector<std::size_t> indices = TestedDistances(r, observed, simulated, results.range);
    GlobalTestRow row;
    row.curve = name;
    row.simulations = simulated.size();
    row.statistic = row.pValue = std::nan("");
    // Without simulations the distances are chosen from the observed curve alone and may not be
    // empty, so both must be checked before the row counts as tested.
    if (!indices.empty() && !simulated.empty()) {
        row.distances = indices.size();
        row.rangeLow = r[indices.front()];
        row.rangeHigh = r[indices.back()];
    }
    GlobalTestRow erl = row, mad = row, dclf = row;
    erl.test = kErlTestName;
    mad.test = kMadTestName;
    dclf.test = kDclfTestName;
    if (row.Tested()) {
        ErlResult e = ErlTest(r, observed, simulated, indices);
        erl.statistic = e.measure;
        erl.pValue = e.pValue;
        erl.exits = e.exits;
        // The bounds are moved out, so e.lower and e.upper must not be read after this. They hold
        // one value per tested index, in the order in which band.r is filled next.
        GlobalBand band{name, {}, std::move(e.lower), std::move(e.upper)};
        for (std::size_t k : indices) band.r.push_back(r[k]);
        results.bands.push_back(std::move(band));
        const MonteCarloResult m = MadTest(observed, simulated, indices);
        mad.statistic = m.statistic;
        mad.pValue = m.pValue;
        const MonteCarloResult c = DclfTest(r, observed, simulated, indices);
        dclf.statistic = c.statistic;
        dclf.pValue = c.pValue;
        // MAD and DCLF need two simulations for a mean of the others.
        if (simulated.size() < 2) mad.distances = dclf.distances = 0;
    }
    results.rows.push_back(std::move(erl));
    results.rows.push_back(std::move(mad));
    results.rows.push_back(std::move(dclf));
}

}  // namespace

GlobalTestResults RunGlobalTests(const Stats& measured, const EnvelopeData& data,
                                 bool correlationCurves,
                                 const std::optional<DistanceRange>& range) {
    GlobalTestResults results;
    results.simulations = static_cast<std::size_t>(std::max<int>(data.runs, 0));
    results.range = range;
    const int n = measured.numTestDistances;
    const DistanceFunctionResults* const gfj = measured.distanceFunctions.get();
    // Both kinds of curve take their distances from the mean separation.
    if ((correlationCurves && n <= 0) || (!correlationCurves && gfj && gfj->r.empty())) {
        results.noTests = kTooFewCrystalsReason;
        return results;
    }
    if (correlationCurves) {
        // The curves are indexed 1 .. n; the tests take them from 0.
        const std::vector<double> r(measured.testDistances.begin() + 1,
                                    measured.testDistances.begin() + 1 + n);
        for (int c = 0; c < kNumCurves; ++c) {
            const std::vector<double>& curve = measured.Curve(c);
            const std::vector<double> observed(curve.begin() + 1, curve.begin() + 1 + n);
            std::vector<std::vector<double>> simulated;
            // Runs count from 1 and sets[0] is passed over, so sets needs at least runs + 1
            // entries.
            for (int run = 1; run <= data.runs; ++run) {
                const std::vector<double>& sim =
                    data.sets[static_cast<std::size_t>(run)].curves[static_cast<std::size_t>(c)];
                simulated.emplace_back(sim.begin() + 1, sim.begin() + 1 + n);
            }
            TestCurve(results, kCorrelationCurveNames[c], r, observed, simulated);
        }
    }
    if (gfj) {
        for (int k = 0; k < kNumDistanceEstimates; ++k) {
            std::vector<std::vector<double>> simulated;
            // The number of simulations comes from this list, not from data.runs, so a row's count
            // can differ from results.simulations.
            for (const DistanceCurves& sim : gfj->simulations)
                simulated.push_back(sim[static_cast<std::size_t>(k)]);
            TestCurve(results, kDistanceEstimateNames[k], gfj->r,
                      gfj->measured[static_cast<std::size_t>(k)], simulated);
        }
    }
    return results;
}

}  // namespace korvale
