#pragma once
#include <cstdint>
#include <vector>

#include "crystals/Impingement.h"
#include "stats/CorrelationOptions.h"
#include "stats/EnvelopeSimulations.h"
#include "stats/QuadratTests.h"
#include "stats/SingleScaleStats.h"

namespace korvale {

class BoundingBox;
class HoleSet;
struct PrefStruct;
struct RunContext;
struct Stats;

// How the measured record's test distances are chosen (the correlation
// functions' steps), taken from the settings.
struct TestDistanceOptions {
    bool specified = false;  // a fixed interval instead of the kernel's width
    double interval = 0;
    double epanechnikovC = 0;
    double overlapPercent = 0;
    double nearestNeighbourDistances = 0;  // how many mean separations they span
    bool sigmas = false;                   // envelopes as mean and SD
};

// The test distances: `count` steps of `step` (1 to count times step).
struct TestDistances {
    std::int16_t count = 0;
    double step = 0;
};

// The measured record's test distances from its intensity and mean
// separation. A step or separation that is not a number gives none.
TestDistances ChooseTestDistances(const TestDistanceOptions& options, double intensity,
                                  double meanSeparation);

// What the statistics stages read of the settings, made once from them.
struct StageOptions {
    bool tidyHoles = false;  // drop crystals in holes (with the observability filter)
    InitialOptions initial;
    bool impingement = false;  // correct diffusion-grown crystals for impingement
    ImpingementOptions impingementOptions;
    bool neighbours = false;  // nearest neighbours (also read by the size distributions and CFs)
    bool others = false;      // the Avrami test and the size distribution figures
    bool quadrat = false;
    QuadratOptions quadratOptions;
    bool randomPoints = false;
    RandomPointOptions randomPointOptions;
    bool correlations = false;  // L, pair and mark correlation functions
    CorrelationOptions correlationOptions;
    TestDistanceOptions testDistances;
    bool distanceFunctions = false;  // G, F and J (asked for beside the settings)
    EnvelopeOptions envelopes;       // how the simulations are made and summarised
};
StageOptions StageOptionsFrom(const PrefStruct& prefs);

// The groups of the stage list, in the order a reduction runs them. The
// single-scale stages of kNoDraws (cut volumes and the figures made from the
// crystals alone) draw nothing and no kSingleScale stage reads what they
// compute; a simulation's nearest-neighbour and correlation stages draw
// nothing (without holes) either: all of these may run on another thread
// with a context of their own, after the kSingleScale part. The distance
// functions G, F and J never draw.
enum class StagePart { kSingleScale, kNoDraws, kNeighbours, kCorrelations, kDistances };

// What a stage reads and where its results go: the record, its region and
// the holes (none when null).
struct StageData {
    RunContext& ctx;
    Stats& stats;
    BoundingBox& region;
    const HoleSet* holes;
};

// One statistics stage: whether the options (and the record) want it, and
// the stage itself, which computes from its inputs and stores its result in
// the record. `stopCheck` says when the user's stop is asked after it, in a
// run that asks (the single-scale part on the run's own thread).
struct Stage {
    enum class StopCheck { kNever, kIfRan, kAlways };
    const char* name;
    StagePart part;
    bool (*wanted)(const StageOptions& options, const Stats& stats);
    void (*run)(const StageOptions& options, StageData& data);
    StopCheck stopCheck;
};

// The stages in the order of a reduction, as the pipeline runs them.
std::vector<Stage> StandardStages();

// The one list of statistics stages, run for the measured record and for
// every envelope simulation (stats/EnvelopeSimulations.h), so that both get
// every figure.
class StatsPipeline {
  public:
    explicit StatsPipeline(const StageOptions& options,
                           std::vector<Stage> stages = StandardStages());

    const StageOptions& Options() const { return options_; }
    const std::vector<Stage>& Stages() const { return stages_; }

    // Every stage, in order.
    void RunAll(StageData data) const;
    // The single-scale stages, with those of kNoDraws and the
    // nearest-neighbour ones in their place when `inPlace` (else only the
    // kSingleScale ones); asks for the user's stop between stages. True when
    // the correlation functions follow.
    bool RunSingleScale(StageData data, bool inPlace) const;
    // The stages of one part, without stop checks. Without `inPlace` the
    // single-scale part is completed by kNoDraws and then kNeighbours, in
    // that order, which gives the same record.
    void RunPart(StagePart part, StageData data) const;

  private:
    StageOptions options_;
    std::vector<Stage> stages_;
};

}  // namespace korvale
