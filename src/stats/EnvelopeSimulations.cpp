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

#include "crystals/CrystalArray.h"
#include "engine/Errors.h"
#include "engine/Host.h"
#include "engine/RunContext.h"
#include "geometry/BoundingBox.h"
#include "io/Format.h"
#include "io/stringFile.h"
#include "stats/EnvelopeData.h"
#include "stats/RandomSimulation.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

// The dataset path without its extension (the whole path when its last
// component has no "."). Reports and simulations replace the extension (the
// last "."); hull exports and shaved datasets cut the name at its first "."
// (HullExportBase, ShavedIntegratePath). The files' names follow these two
// rules, so they are kept apart.
std::string PathWithoutExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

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

// Writes the simulation as an Integrate file beside the dataset. The file
// states the shape the crystals were drawn in (the fitted primitive, which
// need not be the dataset's stated bounds), so reading it back gives the
// same region without a bounds question.
void WriteSimulationFile(RunContext& ctx, const BoundingBox& sim, const Stats& measured, int run,
                         double newMeanR) {
    const stringFile* dataset = sim.crystals->file;
    if (!dataset) return;  // a region built in memory has no file to name it after
    const std::string path =
        FormatC("%s_Sim_%d.Int", PathWithoutExtension(dataset->getPath()).c_str(), run);
    const std::string first = FormatC(
        "Korvale version %s || Envelope output; Run number %d; Original mean radius=%f; New mean "
        "radius=%f",
        ctx.host->versionText().c_str(), run, measured.meanRadius, newMeanR);

    BoundingBox stated(sim);
    CrystalArray& xls = *stated.crystals;
    const Point3DFloat c = sim.center.point;
    if (sim.kind == kCubeBox || sim.kind == kRPBox) {
        const Point3DFloat half = sim.kind == kCubeBox
                                      ? Point3DFloat(sim.sideLen, sim.sideLen, sim.sideLen) / 2
                                      : sim.dimensions / 2;
        xls.boundsKind = 1;
        xls.boundsLow = c - half;
        xls.boundsHigh = c + half;
    } else if (sim.kind == kCylBox) {
        xls.boundsKind = 2;
        xls.cylCentre = c;
        xls.cylRadius = sim.rad;
        xls.cylHeight = sim.ht;
    }
    stringFile out(true, path);
    stated.writeIntegrateFile(out, first, "Envelope Simulation Integrate File", &ctx.reporter);
    if (!out.writeToFile()) throw MessageError("Couldn't write the envelope simulation file " + path);
}

}  // namespace

void DoEnvelopeSimulations(RunContext& ctx, BoundingBox& region, Stats& measured,
                           const HoleSet* holes, const StatsReduction& reduce) {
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
        if (ctx.host->simulationFilesRequested())
            WriteSimulationFile(ctx, *simRegion, measured, run, newMeanR);

        reduce(*sim, *simRegion);
        ExtractEnvData(*sim, data.sets[static_cast<std::size_t>(run)]);
    }

    EvaluateCFStats(ctx, measured, data, ctx.prefs.outputSigmas, ctx.prefs.confidence);
    simRegion.reset();
    sim.reset();
    ctx.reporter.log("Finished doing envelope simulations\n");
}

}  // namespace korvale
