// Envelope simulations: random arrangements of the dataset's radii in the
// same region, each reduced exactly like the dataset, whose spread gives the
// measured values their envelopes.
#include "stats/EnvelopeSimulations.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "stats/DistanceFunctions.h"
#include "stats/EnvelopeData.h"
#include "stats/RandomSimulation.h"
#include "stats/Stats.h"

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

}  // namespace

void DoEnvelopeSimulations(RunContext& ctx, BoundingBox& region, Stats& measured,
                           const HoleSet* holes, const StatsReduction& reduce,
                           const SimulationSaver& saveSimulation) {
    const std::int16_t total = ctx.prefs.numEnvelopeRuns;
    ProgressPhase phase = Phase("Making and reducing IC simulations...", 1, total, 0);
    phase.envMessage = "Preparing for Envelopes";
    phase.title = "Calculating Envelope Simulations";
    ctx.reporter.setupProgress(phase);
    ctx.reporter.log("Starting DoEnvelopeSimulations\n");

    const bool placement = region.crystals->growthType == 1;

    auto sim = std::make_unique<Stats>(false);
    sim->SetCFParams(measured.numTestDistances, measured.useSigmas);

    std::vector<double> radii;
    radii.reserve(region.crystals->size());
    for (const Crystal& xl : region.crystals->xls) radii.push_back(xl.r);
    std::sort(radii.begin(), radii.end());
    std::reverse(radii.begin(), radii.end());

    auto simRegion = std::make_unique<BoundingBox>(region);
    simRegion->crystals->Clear();

    EnvelopeData data(total, measured.numTestDistances);
    const std::time_t start = std::time(nullptr);

    for (int run = 1; run <= total; ++run) {
        ctx.reporter.log(FormatC("\t\t\t\t\tBeginning Envelope #%d\n", run));
        ctx.reporter.setEnvMessage(
            EnvelopeMessage(run, total, std::difftime(std::time(nullptr), start)).c_str());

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

        const double newMeanR = MakeGoodRandomSimulation(ctx, *simRegion, holes, radii,
                                                         measured.volumeFractionMC, placement);
        saveSimulation(*simRegion, measured, run, newMeanR);

        reduce(*sim, *simRegion);
        ExtractEnvData(*sim, data.sets[static_cast<std::size_t>(run)]);
        if (measured.distanceFunctions)  // G, F and J of this simulation
            AddSimulatedDistanceFunctions(*measured.distanceFunctions, *simRegion, holes,
                                          {WorkersOf(ctx), ctx.straightforward});
    }

    EvaluateCFStats(ctx, measured, data, ctx.prefs.outputSigmas, ctx.prefs.confidence);
    simRegion.reset();
    sim.reset();
    ctx.reporter.log("Finished doing envelope simulations\n");
}

}  // namespace korvale
