/*
 * Collects the curves and scalars of many simulated runs and reduces them, value by value across
 * the runs, to an envelope around the measured record. ExtractEnvData fills one run's set; once
 * every run is filled, EvaluateCFStats asks for either mean and deviation or rank limits and
 * writes them into the measured record. Curves and scalars share one slot numbering, which GetVal
 * resolves for both reductions. The sets are sized up front, so filling one run leaves the others
 * untouched.
 */
#include "stats/EnvelopeData.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/Errors.h"
#include "core/RunContext.h"

namespace korvale {

namespace {

constexpr double kLargestSingle = 3.4028234663852886e+38;

// A negative index becomes a huge unsigned one, which at() rejects with std::out_of_range.
std::size_t Index(int i) { return static_cast<std::size_t>(i); }

}  // namespace

EnvelopeData::EnvelopeData(std::int16_t numRuns, std::int16_t distances)
    : runs(numRuns), numDistances(distances) {
    try {
        // Runs and distances count from 1, so 10 runs need 11 sets; a negative count is clamped to
        // 0 before the unsigned cast. Set 0 keeps empty curves.
        sets.resize(Index(std::max<int>(runs, 0)) + 1);
        const std::size_t len = Index(std::max<int>(numDistances, 0)) + 1;
        for (std::size_t run = 1; run < sets.size(); ++run) {
            for (auto& curve : sets[run].curves) curve.assign(len, 0.0);
            // Scalar slots start at 8 but their array at 0: slot 13 lands on index 5.
            sets[run].scalars[OneSet::kMinSeparation - OneSet::kFirstScalarSlot] = kLargestSingle;
        }
    } catch (const std::bad_alloc&) {
        throw MessageError("memory error");
    }
}

double EnvelopeData::GetVal(int run, int slot, int i) const {
    const OneSet& set = sets.at(Index(run));
    if (slot < OneSet::kFirstScalarSlot) return set.curves.at(Index(slot)).at(Index(i));
    return set.scalars.at(Index(slot - OneSet::kFirstScalarSlot));
}

// Two passes (squared deviations from the mean); see MeanAndSD in
// QuadratTests.cpp for why the quadrat test keeps its own one-pass form.
void EnvelopeData::GetMeanAndSD(int i, int slot, double& mean, double& sd) const {
    double sum = 0;
    for (int run = 1; run <= runs; ++run) sum += GetVal(run, slot, i);
    mean = sum / runs;
    double squares = 0;
    for (int run = 1; run <= runs; ++run) {
        const double dev = GetVal(run, slot, i) - mean;
        squares += dev * dev;
    }
    // The sample form needs at least two runs. Values 2, 4 and 6 have mean 4 and squares 8, so the
    // SD is sqrt(8 / 2) = 2.
    sd = std::sqrt(squares / (runs - 1));
}

// Keeps only the k smallest and the k largest values seen, in two short
// lists sorted toward their ends, instead of sorting every run.
void EnvelopeData::GetMinAndMax(int i, int slot, std::int16_t confidence, double& lower,
                                double& upper) const {
    // runs (1 - c/100) / 2 = runs (100 - c) / 200, truncated toward zero. In
    // integers the value is exact; in doubles 1 - 0.9 falls just below 0.1
    // and 100 runs at 90 % would keep the 4th value instead of the 5th.
    const auto k = static_cast<std::int16_t>(runs * (100 - confidence) / 200);
    // Keeps at least one entry and no more than there are runs: 10 runs at 95 % give 10 * 5 / 200
    // = 0, raised to 1, while 1000 runs give 25. Without runs the size is 0 and both limits become
    // NaN.
    const int size = std::min<int>(std::max<int>(k, 1), runs);
    if (size < 1) {
        lower = upper = std::nan("");
        return;
    }
    std::vector<double> low, high;
    // The first runs seed both lists with the same values, so the lists are already full when the
    // later runs are compared with them.
    for (int run = 1; run <= size; ++run) low.push_back(GetVal(run, slot, i));
    high = low;
    // Bubble sorts: low ascending, high descending.
    for (int pass = 0; pass < size - 1; ++pass) {
        for (int j = 0; j < size - 1 - pass; ++j) {
            if (low[Index(j)] > low[Index(j + 1)]) std::swap(low[Index(j)], low[Index(j + 1)]);
            if (high[Index(j)] < high[Index(j + 1)]) std::swap(high[Index(j)], high[Index(j + 1)]);
        }
    }
    // Puts v before the first entry it beats and drops the last one, so the length stays fixed: 3
    // offered to the low list 1, 4, 7 leaves 1, 3, 4. A value that beats no entry is ignored.
    auto insertBefore = [size](std::vector<double>& list, double v, auto goesBefore) {
        for (int p = 0; p < size; ++p) {
            if (goesBefore(v, list[Index(p)])) {
                // Shifts from the back so that no entry is overwritten before it has been copied.
                for (int q = size - 1; q > p; --q) list[Index(q)] = list[Index(q - 1)];
                list[Index(p)] = v;
                return;
            }
        }
    };
    for (int run = size + 1; run <= runs; ++run) {
        const double v = GetVal(run, slot, i);
        insertBefore(low, v, [](double value, double entry) { return entry > value; });
        insertBefore(high, v, [](double value, double entry) { return entry < value; });
    }
    // The last entry is the k-th from its end of the range, the one nearest the middle.
    lower = low[Index(size - 1)];
    upper = high[Index(size - 1)];
}

void ExtractEnvData(const Stats& sim, OneSet& set) {
    // The order must match OneSet::Slot, since the values are copied by position; a swapped pair
    // would silently exchange two envelopes.
    const double scalars[] = {sim.orderingIndex,  sim.isolationIndex, sim.quadratMean,
                              sim.randomPtMean,   sim.avramiRatio,    sim.minSeparation,
                              sim.meanSeparation, sim.meanNNRadius,   sim.meanExtVol};
    std::copy(std::begin(scalars), std::end(scalars), set.scalars.begin());
    // The set's curves must have been sized for at least this many distances, or at() throws.
    for (int i = 1; i <= sim.numTestDistances; ++i)
        for (int k = 0; k < kNumCurves; ++k)
            set.curves[Index(k)].at(Index(i)) = sim.Curve(k)[Index(i)];
}

void EvaluateCFStats(RunContext& ctx, Stats& measured, const EnvelopeData& data, bool useSigmas,
                     std::int16_t confidence) {
    ctx.reporter.Log("Starting to Evaluate the CF Stats\n");
    // The envelope block of each scalar slot, in slot order.
    EnvBlock* blocks[] = {
        &measured.orderingEnv,   &measured.isolationEnv,   &measured.quadratEnv,
        &measured.randomPtEnv,   &measured.avramiRatioEnv, &measured.minSeparationEnv,
        &measured.separationEnv, &measured.nnRadiusEnv,    &measured.extVolEnv};
    const int n = measured.numTestDistances;
    // Each branch fills its own pair of fields, and the other pair keeps what it held before.
    if (useSigmas) {
        ctx.reporter.Log("Starting to Measure Means and SDs\n");
        for (int slot = OneSet::kFirstScalarSlot; slot < OneSet::kNumSlots; ++slot) {
            EnvBlock& block = *blocks[slot - OneSet::kFirstScalarSlot];
            // Scalars have no distance index, so the 0 passed here is a placeholder.
            data.GetMeanAndSD(0, slot, block.envMean, block.envSD);
        }
        ctx.reporter.setupProgress(
            Phase("Measuring mean and standard deviation of envelopes...", 1, n, 1));
        for (int i = 1; i <= n; ++i) {
            ctx.reporter.progress(i);
            for (int k = 0; k < kNumCurves; ++k)
                data.GetMeanAndSD(i, k, measured.envMeanArrays[Index(k)][Index(i)],
                                  measured.envSDArrays[Index(k)][Index(i)]);
        }
    } else {
        ctx.reporter.Log("Starting to Measure Confidence Intervals\n");
        for (int slot = OneSet::kFirstScalarSlot; slot < OneSet::kNumSlots; ++slot) {
            EnvBlock& block = *blocks[slot - OneSet::kFirstScalarSlot];
            data.GetMinAndMax(0, slot, confidence, block.envMin, block.envMax);
        }
        ctx.reporter.setupProgress(
            Phase("Measuring confidence interval from envelope simulations...", 1, n, 1));
        // Starts at 1 like the curves; entry 0 of the envelope arrays is not written.
        for (int i = 1; i <= n; ++i) {
            ctx.reporter.progress(i);
            for (int k = 0; k < kNumCurves; ++k)
                data.GetMinAndMax(i, k, confidence, measured.envMinArrays[Index(k)][Index(i)],
                                  measured.envMaxArrays[Index(k)][Index(i)]);
        }
    }
    ctx.reporter.Log("Finished Evaluating CF Stats\n");
}

}  // namespace korvale
