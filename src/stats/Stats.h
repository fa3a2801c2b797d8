#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "stats/DistanceCurves.h"

namespace korvale {

class EnvelopeData;
struct DistanceFunctionResults;
struct RegionStatement;
struct GlobalTestResults;

// The envelope summary of one scalar statistic. Only the pair selected by
// `useSigmas` is meaningful: limits (min/max) or mean and SD.
struct EnvBlock {
    double envMax = 1.1754943508222875e-38;
    double envMean = 0;
    double envMin = 3.4028234663852886e+38;
    double envSD = 0;
};

// The eight correlation curves, always in this order.
enum CurveIndex {
    kCurveL,
    kCurveLgd,
    kCurvePCF,
    kCurvePCFgd,
    kCurveMCF,
    kCurveMCF3,
    kCurveMCFgd,
    kCurveMCF3gd
};
inline constexpr int kNumCurves = 8;

// Every number one reduction of a dataset (or of one envelope simulation)
// computes. Arrays are indexed 1 .. numTestDistances; entry 0 is unused.
struct Stats {
    explicit Stats(bool measured);

    bool isMeasured;
    bool useSigmas = true;
    std::vector<double> testDistances;
    int crit1Rejects, crit2Rejects;
    double crit1Setting, crit2Setting;
    double avramiActVol;
    EnvBlock avramiRatioEnv;
    double avramiRatio;
    double totalVolume;
    double quadratSD;
    double quadratMean;
    EnvBlock quadratEnv;
    double deciles[10];
    double actVolSD, extVolSD;
    double nnRadiusSD;
    double radiusSD;
    double separationSD;
    double avramiExtVol;
    double avramiExtVolRand;
    std::int32_t growthType;  // a GrowthType (crystals/DatasetKinds.h)
    EnvBlock isolationEnv;
    double intensity;
    double intensitySquared;
    double isolationIndex;
    double isolationTTest;
    double excessKurtosis;
    double maxActVol, maxExtVol;
    double maxNNRadius;
    double maxRadius;
    double maxSeparation;
    double meanActVol;
    EnvBlock extVolEnv;
    double meanExtVol;
    EnvBlock nnRadiusEnv;
    double meanNNRadius;
    double meanRadius;
    double meanSeparation;
    EnvBlock separationEnv;
    double minActVol, minExtVol;
    double minNNRadius;
    double minRadius;
    double minSeparation;
    EnvBlock minSeparationEnv;
    double csdShapeSkew;
    double csdShapeFlat;
    double meanRadiusCF;
    int numCrystals;
    int numEngulfed;
    std::int16_t numTestDistances = -1;
    int numValidPairs;
    int numValidCrystals;
    int numXlsUsed;
    EnvBlock orderingEnv;
    double orderingIndex;
    double orderingTTest;
    std::int16_t quadratDOF;
    EnvBlock randomPtEnv;
    double randomPtSD;
    double randomPtMean;
    double skewness;
    double surfaceArea;
    double surfaceToVolume;
    int numSizedCrystals;
    double volumeFractionMC;
    double density;
    double volumeFraction;
    double xMin, xMax, yMin, yMax, zMin, zMax;

    // The curves L, Lgd, PCF, PCFgd, MCF, MCF3, MCFgd, MCF3gd.
    std::array<std::vector<double>, kNumCurves> curves;
    // Per curve: lower and upper confidence limits (useSigmas false) or mean
    // and SD (useSigmas true). Only the selected pair is allocated.
    std::array<std::vector<double>, kNumCurves> envMinArrays, envMaxArrays;
    std::array<std::vector<double>, kNumCurves> envMeanArrays, envSDArrays;
    // G, F and J of the measured pattern and of each envelope simulation,
    // when the run asks for them (stats/DistanceFunctions.h); Clear keeps them.
    // A simulation record shares the measured record's: its own estimates
    // take their distances and test grid.
    std::shared_ptr<DistanceFunctionResults> distanceFunctions;
    // A simulation record's own estimates of G, F and J (none when the run
    // has no distances); Clear drops them.
    std::optional<DistanceCurves> distanceCurves;
    // The region the measured record was analysed in, in words and numbers
    // (written as NAME.Region beside the results file); none for a simulation.
    std::shared_ptr<const RegionStatement> region;
    // The measured record's envelope simulations as they were stored (every
    // run's curves), and the global tests made from them; Clear keeps them.
    std::shared_ptr<const EnvelopeData> envelopeRuns;
    std::shared_ptr<const GlobalTestResults> globalTests;

    std::vector<double>& Curve(int i) { return curves[static_cast<std::size_t>(i)]; }
    const std::vector<double>& Curve(int i) const { return curves[static_cast<std::size_t>(i)]; }
    std::vector<double>& L() { return curves[kCurveL]; }
    std::vector<double>& Lgd() { return curves[kCurveLgd]; }
    std::vector<double>& PCF() { return curves[kCurvePCF]; }
    std::vector<double>& PCFgd() { return curves[kCurvePCFgd]; }
    std::vector<double>& MCF() { return curves[kCurveMCF]; }
    std::vector<double>& MCF3() { return curves[kCurveMCF3]; }
    std::vector<double>& MCFgd() { return curves[kCurveMCFgd]; }
    std::vector<double>& MCF3gd() { return curves[kCurveMCF3gd]; }

    void SetCFParams(std::int16_t n, bool sigmas);
    void Clear();
    void ClearArrays();
};

}  // namespace korvale
