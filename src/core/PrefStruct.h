#pragma once
#include <cstdint>

namespace korvale {

// The settings of one run, copied from the settings store before the run and
// read-only during it. Four groups in this order: booleans, 16-bit integers,
// 32-bit integers, doubles; within a group the order of the settings table
// (SettingsTable.h). Doubles never hold more than single precision.
struct PrefStruct {
    bool includeMeanCSD = false;
    bool includeMaxCSD = false;
    bool includeLogCSD = false;
    bool includeRegCSD = false;
    bool doQuadrat = false;
    bool doOthers = false;
    bool doRandomPt = false;
    bool outputSigmas = false;
    bool outputCrystals = false;
    bool outputHull = false;
    bool outputKorvale = false;
    bool doImpingement = false;
    bool doLMcfPcf = false;
    bool inflateBBox = false;
    bool doShave = false;
    bool keepAspectRatios = false;
    bool observabilityFilter = false;
    bool ShaveSave = false;
    bool discardNegs = false;
    bool useRaeburn = false;
    bool useVolume = false;
    bool matchVF = false;
    bool makeDCEnv = false;
    bool verbose = false;
    bool playSoundWhenDone = false;
    bool matchPDF = false;
    bool exscribedPrimitive = false;
    bool specifyTestDistance = false;
    bool applyObservabilityFilter = false;
    std::int16_t numClassesMeanCSD = 0;
    std::int16_t numClassesMaxCSD = 0;
    std::int16_t numClassesLogCSD = 0;
    std::int16_t quadratNumPlacings = 0;
    std::int16_t quadratNumReps = 0;
    std::int16_t RPNumPlacings = 0;
    std::int16_t RPNumReps = 0;
    std::int16_t numNNDist = 0;
    std::int16_t numCFOffsetVolPts = 0;
    std::int16_t sampleShape = 0;  // a SampleShape (core/SettingCodes.h)
    std::int16_t numEnvelopeRuns = 0;
    std::int16_t shaveXYZ = 0;   // a ShaveAxis
    std::int16_t direction = 0;  // a ShaveDirection
    std::int16_t minPopulation = 0;
    std::int16_t confidence = 0;
    std::int16_t overlap = 0;
    std::int16_t shaveSmLg = 0;
    std::int16_t observabilityMethod = 0;  // an ObservabilityMethod
    std::int32_t seed = 0;
    std::int32_t MCReps = 0;
    double maxValueMeanCSD = 0.0;
    double deltaLRegCSD = 0.0;
    double impingementMeanErr = 0.0;
    double impingementMaxErr = 0.0;
    double EpanecnikovCVal = 0.0;
    double testDistanceInterval = 0.0;
    double crit1Factor = 0.0;
    double crit2Factor = 0.0;
    double observabilityPercent = 0.0;
    double shaveIncrement = 0.0;
    double minPercent = 0.0;
    double maxAspectRatio = 0.0;
    double VFPercent = 0.0;
    double shrinkExscribedPrimitive = 0.0;
};

}  // namespace korvale
