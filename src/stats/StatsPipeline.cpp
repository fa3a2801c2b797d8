/*
 * Runs a reduction as an ordered table of stages, each a pair of plain functions: one decides
 * whether the stage is wanted, the other does the work. The settings are turned once into
 * StageOptions, and StatsPipeline walks the table, handing the same options and StageData to the
 * stages it picks. Stages pass results on through the stats record and the region's crystals, so
 * table order is also data order: a stage may rely on what earlier ones stored. A measured record
 * must have its distance functions before a simulation can share them.
 */
#include "stats/StatsPipeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "crystals/Impingement.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/CorrelationFunctions.h"
#include "stats/DistanceFunctions.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/QuadratTests.h"
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"

namespace korvale {

TestDistances ChooseTestDistances(const TestDistanceOptions& options, double intensity,
                                  double meanSeparation) {
    TestDistances chosen;
    // The derived step shrinks as the pattern gets denser, and overlapPercent shortens it further.
    // With epanechnikovC 0.5, intensity 0.001 and overlap 50, it is 2 * 0.5 / 0.1 = 10, times 0.5,
    // giving 5. A specified interval is taken as it is, without the overlap factor.
    if (options.specified)
        chosen.step = options.interval;
    else
        chosen.step = (2 * options.epanechnikovC / CubeRoot(intensity)) *
                      (1 + options.overlapPercent * (-0.01));
    // The number of whole steps within the wanted span; one more is added below, so the last
    // distance lies just past the span. For 4 separations of 12 and a step of 5, 48 / 5 = 9.6
    // gives 9, hence 10 distances, the last at 50.
    double quotient = std::floor(options.nearestNeighbourDistances * meanSeparation / chosen.step);
    // The finite test must come before the cast, since converting NaN or infinity to an integer is
    // undefined; a zero step ends here with count 0. The cap of 32766, one below the int16
    // maximum, lets an int16 loop counter step past the count without overflowing.
    chosen.count = std::isfinite(quotient) && quotient >= 0
                       ? static_cast<std::int16_t>(std::min(1 + quotient, 32766.0))
                       : 0;
    return chosen;
}

// Leaves distanceFunctions at its default of false, because no setting supplies it; a caller that
// wants G, F and J sets it on the result.
StageOptions StageOptionsFrom(const PrefStruct& prefs) {
    StageOptions o;
    o.tidyHoles = prefs.applyObservabilityFilter;
    o.initial = InitialOptionsFrom(prefs);
    o.impingement = prefs.doImpingement;
    o.impingementOptions = ImpingementOptionsFrom(prefs);
    // Turned on by any one of the three settings whose stages depend on neighbours, so doLMcfPcf
    // alone still brings the neighbour search with it.
    o.neighbours = prefs.doOthers || prefs.includeRegCSD || prefs.doLMcfPcf;
    o.others = prefs.doOthers;
    o.quadrat = prefs.doQuadrat;
    o.randomPoints = prefs.doRandomPt;
    o.quadratOptions = QuadratOptionsFrom(prefs);
    o.randomPointOptions = RandomPointOptionsFrom(prefs);
    o.correlations = prefs.doLMcfPcf;
    o.correlationOptions = CorrelationOptionsFrom(prefs);
    o.testDistances.specified = prefs.specifyTestDistance;
    o.testDistances.interval = prefs.testDistanceInterval;
    o.testDistances.epanechnikovC = prefs.EpanecnikovCVal;
    o.testDistances.overlapPercent = prefs.overlap;
    o.testDistances.nearestNeighbourDistances = prefs.numNNDist;
    o.testDistances.sigmas = prefs.outputSigmas;
    o.envelopes = EnvelopeOptionsFrom(prefs);
    return o;
}

namespace {

using Stop = Stage::StopCheck;

bool Always(const StageOptions&, const Stats&) { return true; }

void StoreAvrami(const AvramiFigures& a, Stats& stats) {
    stats.avramiActVol = a.actualVolume;
    stats.avramiExtVol = a.extendedVolume;
    stats.avramiExtVolRand = a.extendedVolumeRandom;
    stats.avramiRatio = a.ratio;
}

void StoreSizeDistribution(const SizeDistributionFigures& f, Stats& stats) {
    stats.skewness = f.skewness;
    stats.excessKurtosis = f.excessKurtosis;
    // Without radii the deciles and shape figures are not written, so the record keeps whatever it
    // held in those fields.
    if (!f.hasRadii) return;
    // Deciles are numbered 1 to 9; entry 0 of the ten is not written.
    for (int j = 1; j <= 9; ++j) stats.deciles[j] = f.deciles[j];
    stats.csdShapeSkew = f.csdShapeSkew;
    stats.csdShapeFlat = f.csdShapeFlat;
}

}  // namespace

// Each stage reads the options and the data it names and leaves its
// figures in the record.
std::vector<Stage> StandardStages() {
    // The lambdas must stay free of captures, because Stage holds plain function pointers.
    // Whatever a stage needs has to arrive through StageOptions or StageData.
    return {
        {"holes", StagePart::kSingleScale,
         [](const StageOptions& o, const Stats&) { return o.tidyHoles; },
         [](const StageOptions&, StageData& d) {
             if (!d.holes) return;
             CrystalArray& xls = *d.region.crystals;
             // The crystals to drop are worked out on the full array before RemoveAt changes it.
             // This stage comes first so that the later ones see only the crystals that are left.
             xls.RemoveAt(d.holes->CrystalsInHoles(xls, &d.ctx.reporter));
             xls.RebuildList();
         },
         Stop::kNever},
        {"initial figures", StagePart::kSingleScale, Always,
         [](const StageOptions& o, StageData& d) {
             // Built from the record as it stands before StoreInitialFigures writes to it, so
             // numXlsUsed here is the value from before this stage.
             const IntensityBasis basis{d.stats.isMeasured,
                                        CountsOwnIntensity(d.ctx, d.stats, d.region),
                                        d.stats.numXlsUsed};
             StoreInitialFigures(InitialFiguresOf(d.ctx, o.initial, d.region, d.holes, basis),
                                 d.stats);
         },
         Stop::kIfRan},
        {"volumes", StagePart::kNoDraws, Always,
         [](const StageOptions&, StageData& d) {
             CrystalArray& xls = *d.region.crystals;
             StoreCrystalVolumes(CrystalVolumesOf(d.ctx, xls, d.stats.growthType), xls, d.stats);
         },
         Stop::kIfRan},
        {"impingement", StagePart::kNoDraws,
         [](const StageOptions& o, const Stats& s) {
             // growthType is read when the stage's turn comes, not when the table is built, so it
             // must be set in the record by then.
             return o.impingement && s.growthType == kGrowthDiffusion;
         },
         [](const StageOptions& o, StageData& d) {
             CrystalArray& xls = *d.region.crystals;
             StoreImpingementCorrection(ImpingementCorrectionOf(d.ctx, o.impingementOptions, xls),
                                        xls);
         },
         Stop::kAlways},
        {"radius figures", StagePart::kNoDraws, Always,
         [](const StageOptions&, StageData& d) {
             // Placed after the impingement stage, so a correction stored in the crystals is
             // already there when the radii are read.
             StoreRadiusFigures(RadiusFiguresOf(d.ctx, *d.region.crystals, d.stats.numCrystals,
                                                d.stats.numSizedCrystals, d.stats.totalVolume),
                                d.stats);
         },
         Stop::kIfRan},
        {"nearest neighbours", StagePart::kNeighbours,
         [](const StageOptions& o, const Stats&) { return o.neighbours; },
         [](const StageOptions&, StageData& d) {
             std::vector<Crystal>& xls = d.region.crystals->xls;
             StoreNeighbours(FindNeighbours(d.ctx, xls, d.region, d.holes), xls);
         },
         Stop::kIfRan},
        {"nearest-neighbour figures", StagePart::kNeighbours,
         [](const StageOptions& o, const Stats&) { return o.neighbours; },
         [](const StageOptions&, StageData& d) {
             // Takes the per-crystal neighbours from the stage before, and intensity and
             // meanRadius from the record. Those must be filled in first, which is why a deferred
             // run does kNoDraws before kNeighbours.
             StoreNeighbourFigures(NeighbourFiguresOf(d.ctx, *d.region.crystals, d.stats.intensity,
                                                      d.stats.meanRadius),
                                   d.stats);
         },
         Stop::kIfRan},
        {"Avrami test", StagePart::kNoDraws,
         [](const StageOptions& o, const Stats&) { return o.others; },
         [](const StageOptions&, StageData& d) {
             StoreAvrami(AvramiTest(*d.region.crystals, d.stats.totalVolume), d.stats);
         },
         Stop::kIfRan},
        // Only the measured record's size distribution figures are read (the
        // envelopes take none of a simulation's); the stop is still asked.
        {"size distribution figures", StagePart::kNoDraws,
         [](const StageOptions& o, const Stats&) { return o.others; },
         [](const StageOptions&, StageData& d) {
             if (d.stats.isMeasured)
                 StoreSizeDistribution(SizeDistributionOf(*d.region.crystals), d.stats);
         },
         Stop::kIfRan},
        {"quadrat test", StagePart::kSingleScale,
         [](const StageOptions& o, const Stats&) { return o.quadrat; },
         [](const StageOptions& o, StageData& d) {
             // Only QuadratFailed is absorbed, so that one failed test does not end the reduction;
             // other exceptions pass to the caller.
             try {
                 StoreQuadrat(SphericalQuadratTest(d.ctx, o.quadratOptions,
                                                   QuadratSampleOf(d.stats), d.region, d.holes),
                              d.stats);
             } catch (const QuadratFailed&) {
                 // The test ends here (after its alert) with its figures at 0.
                 StoreQuadrat(QuadratFigures{}, d.stats);
             }
         },
         Stop::kIfRan},
        {"random-point test", StagePart::kSingleScale,
         [](const StageOptions& o, const Stats&) { return o.randomPoints; },
         [](const StageOptions& o, StageData& d) {
             StoreRandomPoints(
                 RandomPointTest(d.ctx, o.randomPointOptions, d.stats.intensity, d.region, d.holes),
                 d.stats);
         },
         Stop::kAlways},
        // A simulation record takes the measured test distances.
        {"test distances", StagePart::kCorrelations,
         [](const StageOptions& o, const Stats& s) { return o.correlations && s.isMeasured; },
         [](const StageOptions& o, StageData& d) {
             const TestDistances t =
                 ChooseTestDistances(o.testDistances, d.stats.intensity, d.stats.meanSeparation);
             // Must come before the loop: indexing does not grow testDistances, which needs count
             // + 1 entries because entry 0 is unused.
             d.stats.SetCFParams(t.count, o.testDistances.sigmas);
             // Each distance is a multiple of the step, not a running sum, so rounding does not
             // build up. A step of 5 and count 10 give 5, 10, up to 50; count 0 writes nothing.
             for (std::int16_t i = 1; i <= t.count; ++i)
                 d.stats.testDistances[static_cast<std::size_t>(i)] = i * t.step;
         },
         Stop::kNever},
        {"correlation functions", StagePart::kCorrelations,
         [](const StageOptions& o, const Stats&) { return o.correlations; },
         [](const StageOptions& o, StageData& d) {
             ComputeCFs_Both(d.ctx, o.correlationOptions, d.stats, d.region, d.holes);
         },
         Stop::kNever},
        // The measured pattern's estimates fix the distances and the test
        // grid; a simulation record shares them and gets its own estimates.
        {"distance functions", StagePart::kDistances,
         [](const StageOptions& o, const Stats& s) {
             // A simulation without the measured record's results is skipped, which also guards
             // the dereference in the run function below.
             return o.distanceFunctions && (s.isMeasured || s.distanceFunctions);
         },
         [](const StageOptions&, StageData& d) {
             const NearestSearch search{WorkersOf(d.ctx), d.ctx.straightforward};
             if (d.stats.isMeasured)
                 d.stats.distanceFunctions = MeasureDistanceFunctions(
                     d.region, d.holes, d.stats.meanSeparation, d.stats.intensity, search);
             else
                 d.stats.distanceCurves = SimulatedDistanceFunctions(*d.stats.distanceFunctions,
                                                                     d.region, d.holes, search);
         },
         Stop::kNever},
    };
}

StatsPipeline::StatsPipeline(const StageOptions& options, std::vector<Stage> stages)
    : options_(options), stages_(std::move(stages)) {}

// StageData is copied, but its members are references and a pointer, so the parts all work on one
// record and region. The distance functions do not depend on the correlations being wanted.
void StatsPipeline::RunAll(StageData data) const {
    if (RunSingleScale(data, true)) RunPart(StagePart::kCorrelations, data);
    RunPart(StagePart::kDistances, data);
}

bool StatsPipeline::RunSingleScale(StageData data, bool inPlace) const {
    data.ctx.reporter.setProgTitle("Computing Statistics...");
    for (const Stage& stage : stages_) {
        // Parts that may be put off until later, on another thread if the caller likes. With
        // inPlace false they are passed over here before any stop check, and the caller must run
        // them through RunPart.
        const bool deferrable =
            stage.part == StagePart::kNoDraws || stage.part == StagePart::kNeighbours;
        if (stage.part != StagePart::kSingleScale && !(deferrable && inPlace)) continue;
        // Kept in a variable because run may change the record that wanted reads; the stop check
        // needs the answer from before. A kAlways stage asks for the stop even when skipped, so
        // impingement does so with its option off.
        const bool ran = stage.wanted(options_, data.stats);
        if (ran) stage.run(options_, data);
        if (stage.stopCheck == Stop::kAlways || (ran && stage.stopCheck == Stop::kIfRan))
            data.ctx.reporter.StopCheck();
    }
    // Only reports that correlations are wanted; running them is left to the caller.
    return options_.correlations;
}

// Keeps table order within the part, so the test distances are set before the correlation
// functions use them. A stage's stopCheck is ignored here.
void StatsPipeline::RunPart(StagePart part, StageData data) const {
    for (const Stage& stage : stages_)
        if (stage.part == part && stage.wanted(options_, data.stats)) stage.run(options_, data);
}

}  // namespace korvale
