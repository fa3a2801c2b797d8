/*
 * Sets a statistics record to its starting values and sizes its arrays over the test distances.
 * Construction runs Clear, which resets the scalar figures, the envelopes and the arrays but keeps
 * isMeasured, the number of distances and the choice of envelope. SetCFParams makes that choice,
 * sizes the arrays and leaves the scalar figures alone. Both end in ClearArrays, which trusts
 * numTestDistances and useSigmas to match the arrays' sizes.
 */
#include "stats/Stats.h"

#include "core/NumericHelpers.h"
#include "crystals/DatasetKinds.h"

namespace korvale {

namespace {
constexpr double kLargestSingle = 3.4028234663852886e+38;
constexpr double kSmallestSingle = 1.1754943508222875e-38;
}  // namespace

Stats::Stats(bool measured) : isMeasured(measured) { Clear(); }

void Stats::SetCFParams(std::int16_t n, bool sigmas) {
    numTestDistances = n;
    useSigmas = sigmas;
    // One slot more than the distances, as they are numbered from 1: n = 20 gives 21 slots, and a
    // negative n gives just slot 0.
    const std::size_t len = static_cast<std::size_t>(n < 0 ? 0 : n) + 1;
    testDistances.assign(len, 0.0);
    for (auto& c : curves) c.assign(len, 0.0);
    for (int i = 0; i < kNumCurves; ++i) {
        // Only the pair in use is sized here; the other keeps its earlier length and contents, so
        // useSigmas must decide which pair is read.
        auto& a = sigmas ? envMeanArrays[i] : envMinArrays[i];
        auto& b = sigmas ? envSDArrays[i] : envMaxArrays[i];
        a.assign(len, 0.0);
        b.assign(len, 0.0);
    }
    ClearArrays();
}

void Stats::Clear() {
    const EnvBlock cleared;
    crit1Rejects = crit2Rejects = 0;
    crit1Setting = crit2Setting = 0;
    avramiActVol = 0;
    avramiRatioEnv = cleared;
    avramiRatio = 0;
    totalVolume = 0;
    quadratSD = quadratMean = 0;
    quadratEnv = cleared;
    for (double& d : deciles) d = 0;
    actVolSD = extVolSD = nnRadiusSD = radiusSD = separationSD = 0;
    avramiExtVol = avramiExtVolRand = 0;
    growthType = kGrowthUnset;
    isolationEnv = cleared;
    intensity = intensitySquared = isolationIndex = isolationTTest = excessKurtosis = 0;
    maxActVol = maxExtVol = maxNNRadius = maxRadius = maxSeparation = 0;
    meanActVol = 0;
    extVolEnv = cleared;
    meanExtVol = 0;
    nnRadiusEnv = cleared;
    meanNNRadius = meanRadius = meanSeparation = 0;
    separationEnv = cleared;
    minActVol = minExtVol = minNNRadius = minRadius = minSeparation = 0;
    minSeparationEnv = cleared;
    csdShapeSkew = csdShapeFlat = meanRadiusCF = 0;
    numCrystals = numEngulfed = numValidPairs = numValidCrystals = numXlsUsed = 0;
    orderingEnv = cleared;
    orderingIndex = orderingTTest = 0;
    quadratDOF = 0;
    randomPtEnv = cleared;
    randomPtSD = randomPtMean = skewness = surfaceArea = surfaceToVolume = 0;
    numSizedCrystals = 0;
    volumeFractionMC = density = volumeFraction = 0;
    xMin = yMin = zMin = kLargestSingle;
    xMax = yMax = zMax = kSmallestSingle;
    distanceCurves.reset();
    ClearArrays();
}

void Stats::ClearArrays() {
    // A negative count cast to size_t would become a huge loop bound.
    if (numTestDistances < 0) return;
    for (std::size_t i = 1; i <= static_cast<std::size_t>(numTestDistances); ++i) {
        for (int c = 0; c < kNumCurves; ++c) {
            if (useSigmas) {
                envMeanArrays[c][i] = 0;
                envSDArrays[c][i] = 0;
            } else {
                // The bounds start inverted, so the first value folded in by minimum and maximum
                // becomes both.
                envMinArrays[c][i] = kLargestDouble;
                envMaxArrays[c][i] = -kLargestDouble;
            }
            curves[c][i] = 0;
        }
        testDistances[i] = 0;
    }
}

}  // namespace korvale
