#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "stats/Stats.h"

namespace korvale {

class Rand48;
struct RunContext;

// The values one envelope simulation contributes: the eight curves (slots
// 0 .. 7, indexed 1 .. numDistances) and nine scalars (slots 8 .. 16).
struct OneSet {
    // Slots of the scalars.
    enum Slot : int {
        kOrderingIndex = 8,
        kIsolationIndex,
        kQuadratMean,
        kRandomPtMean,
        kAvramiRatio,
        kMinSeparation,
        kMeanSeparation,
        kMeanNNRadius,
        kMeanExtVol,
    };
    static constexpr int kFirstScalarSlot = kOrderingIndex;
    static constexpr int kNumSlots = kMeanExtVol + 1;

    std::array<std::vector<double>, kNumCurves> curves;
    std::array<double, kNumSlots - kFirstScalarSlot> scalars{};
};

// The results of every envelope run, slots 1 .. runs (slot 0 holds nothing).
class EnvelopeData {
  public:
    // Zeroed sets, except the smallest separation, which starts at the
    // largest single-precision value. Throws the message "memory error" when
    // the sets cannot be allocated.
    EnvelopeData(std::int16_t runs, std::int16_t numDistances);

    std::vector<OneSet> sets;
    std::int16_t runs;
    std::int16_t numDistances;

    // The stored value: the curve entry at distance index i for slots 0 .. 7,
    // the scalar for slots 8 .. 16 (i unused).
    double GetVal(int run, int slot, int i) const;
    // Mean and sample standard deviation over runs 1 .. runs.
    void GetMeanAndSD(int i, int slot, double& mean, double& sd) const;
    // The confidence limits at `confidence` percent: the k-th smallest and
    // the k-th largest value, k = trunc(runs (1 - confidence / 100) / 2)
    // evaluated exactly (100 runs at 90 % give the 5th); the smallest and
    // largest when k < 1.
    void GetMinAndMax(int i, int slot, std::int16_t confidence, double& lower, double& upper) const;
};

// Copies a simulation record's scalars and curves into one set.
void ExtractEnvData(const Stats& simulation, OneSet& set);

// Writes the envelope summaries into the measured record: mean and SD when
// useSigmas, else the confidence limits at `confidence` percent.
void EvaluateCFStats(RunContext& ctx, Stats& measured, const EnvelopeData& data, bool useSigmas,
                     std::int16_t confidence);

}  // namespace korvale
