// Envelope simulations: random arrangements of the dataset's radii in the
// same region, each reduced exactly like the dataset, whose spread gives the
// measured values their envelopes.
#include "stats/EnvelopeSimulations.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/AlertAnswer.h"
#include "core/BackgroundTasks.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/ParallelFor.h"
#include "core/QuietHost.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "geometry/BoundingBox.h"
#include "geometry/PrimitiveFitting.h"
#include "geometry/RegionBoundary.h"
#include "stats/CorrelationFunctions.h"
#include "stats/DistanceFunctions.h"
#include "stats/EnvelopeData.h"
#include "stats/HullCorrelationDraws.h"
#include "stats/RandomSimulation.h"
#include "stats/Stats.h"
#include "stats/StatsPipeline.h"

namespace korvale {

namespace {

// The progress text of run `run` of `total`, with the estimated time to
// completion from the `elapsed` seconds of the runs before it.
std::string EnvelopeMessage(int run, int total, double elapsed) {
    if (run == 1) return FormatC("Env. simulation #%d/%d", run, total);
    const double t = elapsed / (static_cast<double>(run - 1) / total) - elapsed;
    const int hours = static_cast<int>(std::trunc(t / 3600));
    const int minutes = static_cast<int>(std::trunc(std::fmod(t, 3600) / 60));
    const int seconds = static_cast<int>(std::trunc(t - 60.0 * minutes - 3600.0 * hours));
    return FormatC("Env. simulation #%d/%d. (ETC:%02d:%02d:%02d)", run, total, hours, minutes,
                   seconds);
}

// The host of a background task: nothing is shown or asked; once the tasks
// are cancelled, or the run's cancel token is (a user's stop), the next
// progress call or stop check ends the task (the correlation functions make
// no stop checks of their own, but report progress often).
class TaskHost : public QuietHost {
  public:
    TaskHost(const BackgroundTasks& tasks, CancelToken cancel)
        : tasks_(tasks), cancel_(std::move(cancel)) {}
    void setupProgress(const char*, const char*, const char*, const char*, short, double, double,
                       double, bool) override {
        EndIfStopped();
    }
    void progress(double) override { EndIfStopped(); }
    bool shouldStopCalculating() override { return tasks_.Cancelled() || cancel_.Cancelled(); }

  private:
    void EndIfStopped() const {
        tasks_.ThrowIfCancelled();
        if (cancel_.Cancelled()) throw StopRequested{};
    }
    const BackgroundTasks& tasks_;
    CancelToken cancel_;
};

// The tasks' threads run a little below this thread: it makes each next
// simulation (the one sequence of draws, the run's critical path) and its
// helpers share out its stages, while the tasks take what is left.
constexpr int kTaskNiceness = 5;

// The progress calls of a task's phase, each a chance to end it: often
// enough that a stop ends the tasks at once.
constexpr int kTaskProgressCalls = 1000;

// One simulation handed to the task that finishes it: its record and its
// region with its crystals, made on this thread and never touched here again.
struct DeferredSimulation {
    std::unique_ptr<Stats> stats;
    std::unique_ptr<BoundingBox> region;
};

// The simulations' regions, given back by the tasks that finished with them
// and taken again for later simulations: their crystals' room stays, so a
// large simulation is placed without first-touch page faults and nothing
// is copied for a task.
class RegionShelf {
  public:
    explicit RegionShelf(const BoundingBox& blank) : blank_(blank) {}
    std::unique_ptr<BoundingBox> Take() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!kept_.empty()) {
                std::unique_ptr<BoundingBox> region = std::move(kept_.back());
                kept_.pop_back();
                return region;
            }
        }
        return std::make_unique<BoundingBox>(blank_);
    }
    void Give(std::unique_ptr<BoundingBox> region) {
        const std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_back(std::move(region));
    }

  private:
    const BoundingBox& blank_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<BoundingBox>> kept_;
};

// The crystals whose correlation pairs a background task holds at once: a
// much smaller block than the main thread's, since many tasks run side by
// side (the pair lists of a block take some 40 bytes a pair, ~130 pairs a
// crystal, twice that when they grow).
constexpr std::size_t kTaskPairBlock = 512;
constexpr std::size_t kTaskBytesPerBlockCrystal = 2 * 40 * 130;
// About what one background task holds per crystal besides its pair lists:
// its copy of the crystals and the correlation functions' arrays, partner
// records and cell grid.
constexpr std::size_t kTaskBytesPerCrystal = 320;

// What the background tasks may hold together: enough for a task per
// thread at a million crystals (with fewer tasks the simulations' stages
// would run one after another), but no more than a quarter of the memory.
std::size_t TaskMemory() {
    constexpr std::size_t most = std::size_t{5} << 30;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::size_t{768} << 20;
    return std::min(most, static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 4);
}

// The tasks pending at once: one per thread besides this one, fewer when
// they would hold too much memory together. With two threads a task takes
// longer than making the next simulation, so two tasks share both threads
// with this one (which then waits less and leaves its thread to them).
std::size_t TasksInFlight(unsigned threads, std::size_t crystals) {
    const std::size_t perTask = crystals * kTaskBytesPerCrystal +
                                std::min(crystals, kTaskPairBlock) * kTaskBytesPerBlockCrystal;
    const std::size_t fit = TaskMemory() / std::max<std::size_t>(perTask, 1);
    const std::size_t wanted = threads == 2 ? 2 : (threads > 0 ? threads - 1 : 0);
    return std::min<std::size_t>(wanted, fit);
}

// The crystals that fix a region drawn around the data, each with the index
// of its radius among `radii` (largest first; equal radii are matched in
// turn). None when the boundary crystals move like the others.
std::vector<FixedCrystal> BoundaryCrystals(RunContext& ctx, const PrimitiveOptions& primitive,
                                           const BoundingBox& region,
                                           const std::vector<double>& radii) {
    std::vector<FixedCrystal> fixed;
    if (!ctx.keepBoundaryCrystals) return fixed;
    std::vector<bool> taken(radii.size(), false);
    for (std::size_t i : CrystalsFixingRegion(region, primitive)) {
        const Crystal& xl = region.crystals->xls[i];
        auto k = static_cast<std::size_t>(
            std::lower_bound(radii.begin(), radii.end(), xl.r, std::greater<double>()) -
            radii.begin());
        while (k < radii.size() && taken[k]) ++k;
        if (k == radii.size() || radii[k] != xl.r)
            throw ProgrammingError("a boundary crystal's radius is not among the radii");
        taken[k] = true;
        fixed.push_back({k, xl.center});
    }
    if (!fixed.empty())
        ctx.reporter.Log(
            FormatC("Crystals kept in place in every simulation (on the region's "
                    "boundary):\t%d\n",
                    static_cast<int>(fixed.size())));
    return fixed;
}

}  // namespace

EnvelopeOptions EnvelopeOptionsFrom(const PrefStruct& prefs) {
    EnvelopeOptions o;
    o.runs = prefs.numEnvelopeRuns;
    o.sigmas = prefs.outputSigmas;
    o.confidence = prefs.confidence;
    o.placement = PlacementOptionsFrom(prefs);
    o.primitive = PrimitiveOptionsFrom(prefs);
    return o;
}

void DoEnvelopeSimulations(RunContext& ctx, BoundingBox& region, Stats& measured,
                           const HoleSet* holes, const StatsPipeline& pipeline,
                           const SimulationSaver& saveSimulation) {
    const EnvelopeOptions& options = pipeline.Options().envelopes;
    const std::int16_t total = options.runs;
    ProgressPhase phase = Phase("Making and reducing IC simulations...", 1, total, 0);
    phase.envMessage = "Preparing for Envelopes";
    phase.title = "Calculating Envelope Simulations";
    ctx.reporter.setupProgress(phase);
    ctx.reporter.Log("Starting DoEnvelopeSimulations\n");

    const bool placement = region.crystals->growthType == kGrowthMeasured;

    // Every simulation's record starts as a copy of this one.
    Stats blank(false);
    blank.SetCFParams(measured.numTestDistances, measured.useSigmas);
    // A simulation's G, F and J take the measured distances and test grid.
    blank.distanceFunctions = measured.distanceFunctions;
    auto sim = std::make_unique<Stats>(blank);

    std::vector<double> radii;
    radii.reserve(region.crystals->size());
    for (const Crystal& xl : region.crystals->xls) radii.push_back(xl.r);
    std::sort(radii.begin(), radii.end());
    std::reverse(radii.begin(), radii.end());
    const std::vector<FixedCrystal> fixed = BoundaryCrystals(ctx, options.primitive, region, radii);

    BoundingBox blankRegion(region);
    blankRegion.crystals->Clear();
    RegionShelf regions(blankRegion);
    std::unique_ptr<BoundingBox> simRegion = regions.Take();

    auto stored = std::make_shared<EnvelopeData>(total, measured.numTestDistances);
    EnvelopeData& data = *stored;
    const std::time_t start = std::time(nullptr);

    // The stages of a simulation that draw nothing (cut volumes and the
    // figures made of the crystals alone) and, in a region that is no facet
    // set, without holes, the nearest-neighbour stages and the correlation
    // functions draw nothing from the generator, and nothing after them does:
    // with several threads they (and the extraction of the simulation's
    // values, and its G, F and J) run in the background on the simulation
    // itself, handed over, while this thread makes the next simulations.
    // Every task writes only its own run's slots, so the results do not
    // depend on when the tasks run. A task runs on one thread: when fewer
    // than half the threads' worth fit in memory, the stages shared out over
    // all threads here are quicker. With two threads a single task keeps up
    // with this thread (its one-thread pass over the pairs is the quicker
    // one), except for a hull, whose corrections outweigh everything else
    // and are better shared out over both threads.
    //
    // A hull's correlation functions draw from the generator, but a known
    // number of draws (CorrelationDraws): this thread moves the generator
    // past them and the task draws the same numbers from a copy.
    const std::size_t inFlight = TasksInFlight(ctx.threads, region.crystals->size());
    const bool hullDraws = region.is<FacetSet>() && CorrelationDrawsKnown(ctx, region, holes);
    const bool background = inFlight >= (region.is<FacetSet>() ? 2u : 1u) &&
                            2 * inFlight + 1 >= ctx.threads && !holes &&
                            (!region.is<FacetSet>() || hullDraws);
    const DistanceFunctionResults* const distance = measured.distanceFunctions.get();
    std::vector<std::optional<DistanceCurves>> simulatedDistance(
        background && distance ? static_cast<std::size_t>(total) + 1 : 0);
    // The tasks' working storage, lent from task to task.
    ScratchShelves shelves;
    std::optional<BackgroundTasks> tasks;
    if (background) tasks.emplace(static_cast<unsigned>(inFlight), inFlight, kTaskNiceness);
    const std::function<void()> stopCheck = [&ctx] { ctx.reporter.StopCheck(); };

    try {
        for (int run = 1; run <= total; ++run) {
            ctx.reporter.Log(FormatC("\t\t\t\t\tBeginning Envelope #%d\n", run));
            ctx.reporter.setEnvMessage(
                EnvelopeMessage(run, total, std::difftime(std::time(nullptr), start)).c_str());

            if (!sim) sim = std::make_unique<Stats>(blank);
            if (!simRegion) simRegion = regions.Take();
            sim->Clear();
            sim->totalVolume = measured.totalVolume;
            sim->maxRadius = measured.maxRadius;
            sim->numXlsUsed = measured.numXlsUsed;
            sim->numCrystals = measured.numCrystals;
            sim->numSizedCrystals = measured.numSizedCrystals;
            sim->numTestDistances = measured.numTestDistances;
            for (int i = 1; i <= measured.numTestDistances; ++i)
                sim->testDistances[static_cast<std::size_t>(i)] =
                    measured.testDistances[static_cast<std::size_t>(i)];

            simRegion->crystals->InitXlArray(*region.crystals);
            simRegion->crystals->Clear();

            const double newMeanR =
                MakeGoodRandomSimulation(ctx, options.placement, *simRegion, holes, radii,
                                         measured.volumeFractionMC, placement, fixed);
            saveSimulation(*simRegion, measured, run, newMeanR);

            const bool correlations =
                pipeline.RunSingleScale({ctx, *sim, *simRegion, holes}, !background);
            OneSet& set = data.sets[static_cast<std::size_t>(run)];
            if (!background) {
                if (correlations)
                    pipeline.RunPart(StagePart::kCorrelations, {ctx, *sim, *simRegion, holes});
                ExtractEnvData(*sim, set);
                pipeline.RunPart(StagePart::kDistances, {ctx, *sim, *simRegion, holes});
                if (sim->distanceCurves)
                    measured.distanceFunctions->simulations.push_back(
                        std::move(*sim->distanceCurves));
                continue;
            }
            // Where the task's generator starts and where it must end.
            const Rand48 drawsFrom = ctx.rng;
            if (correlations && hullDraws) {
                const std::optional<std::uint64_t> draws = CorrelationDraws(
                    ctx, pipeline.Options().correlationOptions, *sim, *simRegion, holes);
                if (!draws) throw ProgrammingError("a hull's correlation draws are not known");
                ctx.rng.Skip(*draws);
            }
            const Rand48 drawsTo = ctx.rng;
            std::optional<DistanceCurves>* const curves =
                distance ? &simulatedDistance[static_cast<std::size_t>(run)] : nullptr;
            auto handed = std::make_shared<DeferredSimulation>(
                DeferredSimulation{std::move(sim), std::move(simRegion)});
            tasks->Add(
                [&ctx, &pipeline, &tasks, &shelves, &regions, &set, handed, correlations, curves,
                 drawsFrom, drawsTo] {
                    TaskHost host(*tasks, ctx.cancel);
                    RunContext own(&host, ctx.prefs, ctx.cancel);
                    own.scratch = shelves.Take();
                    own.rng = drawsFrom;
                    own.reporter.SetProgressCalls(kTaskProgressCalls);
                    own.straightforward = ctx.straightforward;
                    own.keepBoundaryCrystals = ctx.keepBoundaryCrystals;
                    own.pairBlock = std::min(ctx.pairBlock, kTaskPairBlock);
                    Stats& stats = *handed->stats;
                    const StageData deferred{own, stats, *handed->region, nullptr};
                    try {
                        pipeline.RunPart(StagePart::kNoDraws, deferred);
                        pipeline.RunPart(StagePart::kNeighbours, deferred);
                        if (correlations) pipeline.RunPart(StagePart::kCorrelations, deferred);
                    } catch (const StopRequested&) {
                        // A stop check of a cancelled task: no failure of its own.
                        tasks->ThrowIfCancelled();
                        throw;
                    }
                    tasks->ThrowIfCancelled();
                    shelves.Give(std::move(own.scratch));
                    // The next simulation started from drawsTo: a task that
                    // drew another number of draws would change the results.
                    if (own.rng.State() != drawsTo.State())
                        throw ProgrammingError("a background simulation drew unexpectedly");
                    ExtractEnvData(stats, set);
                    pipeline.RunPart(StagePart::kDistances, deferred);
                    if (curves) *curves = std::move(stats.distanceCurves);
                    regions.Give(std::move(handed->region));
                },
                stopCheck);
        }
        if (tasks) tasks->Finish(stopCheck);
    } catch (...) {
        // Nothing a task uses may go before the task; a task's failure comes
        // from an earlier simulation than this thread's and goes first.
        if (tasks) {
            tasks->Cancel();
            if (std::exception_ptr failure = tasks->Failure()) std::rethrow_exception(failure);
        }
        throw;
    }
    for (std::optional<DistanceCurves>& curves : simulatedDistance)
        if (curves) measured.distanceFunctions->simulations.push_back(std::move(*curves));

    EvaluateCFStats(ctx, measured, data, options.sigmas, options.confidence);
    measured.envelopeRuns = std::move(stored);  // for the global tests
    simRegion.reset();
    sim.reset();
    ctx.reporter.Log("Finished doing envelope simulations\n");
}

}  // namespace korvale
