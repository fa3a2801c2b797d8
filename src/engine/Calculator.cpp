#include "engine/Calculator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "crystals/CrystalArray.h"
#include "crystals/OverlapIndex.h"
#include "engine/Errors.h"
#include "engine/ShaveAnalysis.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/NumericHelpers.h"
#include "geometry/PrimitiveFitting.h"
#include "io/ResultsFile.h"
#include "io/SizeDistributionFiles.h"
#include "io/stringFile.h"
#include "stats/CorrelationFunctions.h"
#include "stats/EnvelopeSimulations.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/QuadratTests.h"
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"

namespace korvale {

Calculator::Calculator(void* ownerObject, Host* hostObject, const PrefStruct* settings)
    : owner(ownerObject),
      host(hostObject),
      prefs(settings),
      context(hostObject, *settings),
      reporter(context.reporter),
      rng(context.rng),
      shuffleRng(context.shuffleRng),
      straightforward(context.straightforward),
      threads(context.threads),
      workers(context.workers) {}

Calculator::~Calculator() = default;

// ---- Host messages -----------------------------------------------------

void Calculator::setupProgress(const char* progMessage, const char* shaveMessage,
                               const char* envMessage, const char* title, short increments,
                               double min, double max, double cur, bool indeterminate) {
    ProgressPhase phase = Phase(progMessage ? progMessage : "", min, max, cur);
    phase.indeterminate = indeterminate;
    if (shaveMessage) phase.shaveMessage = shaveMessage;
    if (envMessage) phase.envMessage = envMessage;
    if (title) phase.title = title;
    phase.increments = increments;
    reporter.setupProgress(phase);
}

int Calculator::postError(const char* message, const char* title, const char* buttons,
                          short defaultButton, double dismissIn) {
    Alert alert(message ? message : "", title ? title : "", {}, defaultButton, dismissIn);
    if (buttons) {
        std::string all(buttons);
        std::size_t start = 0;
        for (;;) {
            std::size_t bar = all.find('|', start);
            alert.buttons.push_back(
                all.substr(start, bar == std::string::npos ? bar : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
    return reporter.postError(alert);
}

// ---- Run log -----------------------------------------------------------

std::string Calculator::LogPathFor(const std::string& datasetPath, const char* suffix) const {
    std::string folder = host->logFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + LastPathComponent(datasetPath) + suffix;
}

void Calculator::OpenLog(const std::string& datasetPath, const char* suffix) {
    reporter.CloseLog();
    if (prefs->verbose) reporter.OpenLog(LogPathFor(datasetPath, suffix));
}

void Calculator::CloseLog() { reporter.CloseLog(); }

// ---- Driver ------------------------------------------------------------

bool Calculator::runAnalysis(const std::vector<std::string>& paths, const std::string& holesPath) {
    bool result = true;
    for (const std::string& path : paths) {
        if (!result) break;
        try {
            result = prefs->doShave ? shaveAndReduceData(path) : reduceDataInFile(path, holesPath);
        } catch (const MessageError& e) {
            postError(e.what(), "Korvale Error", nullptr, -1, -1);
        }
    }
    return result;
}

bool Calculator::ProcessFile(const std::string& path, const char* logSuffix,
                             const std::function<void()>& body) {
    ReseedGenerators();
    OpenLog(path, logSuffix);
    // Everything the body opens lives in its own scope and is released before
    // the log closes, whatever ends the file.
    try {
        body();
    } catch (int) {
        CloseLog();
        return false;
    } catch (const MessageError& e) {
        log(e.what());
        postError(e.what(), "Korvale Error", nullptr, -1, -1);
        CloseLog();
        return false;
    } catch (...) {
        CloseLog();
        throw;
    }
    CloseLog();
    return true;
}

bool Calculator::reduceDataInFile(const std::string& path, const std::string& holesPath) {
    return ProcessFile(path, "_Log.txt", [&] {
        std::string reading = "Reading data file: " + path;
        setupProgress(reading.c_str(), nullptr, nullptr, nullptr, -1, -1, -1, -1, true);
        log(reading + "\n");
        stringFile dataset(false, path);
        StopCheck();
        BoundingBox region(context, dataset);
        StopCheck();
        std::unique_ptr<stringFile> holesFile;
        std::unique_ptr<HoleSet> holes;
        if (!holesPath.empty()) {
            holesFile = std::make_unique<stringFile>(false, holesPath);
            holes = std::make_unique<HoleSet>(context, 100, *holesFile);
        }
        StopCheck();
        reduceOneDataset(&region, holes.get());
        StopCheck();
    });
}

void Calculator::reduceOneDataset(BoundingBox* region, HoleSet* holes, short shaveNumber) {
    auto stats = std::make_unique<Stats>(true);
    CrystalArray& xls = *region->crystals;
    try {
        if (prefs->observabilityMethod == 1) {
            xls.FindObservabilityValues(context, prefs->observabilityPercent, stats->crit1Setting,
                                        stats->crit2Setting);
        } else {
            stats->crit1Setting = prefs->crit1Factor;
            stats->crit2Setting = prefs->crit2Factor;
        }
        if (prefs->applyObservabilityFilter)
            xls.FilterForObservability(context, stats->crit1Setting, stats->crit2Setting,
                                       stats->crit1Rejects, stats->crit2Rejects);
        if (prefs->sampleShape == 0 || !prefs->exscribedPrimitive) region->FindConvexHull(context);
        StopCheck();
        korvale::FindBestPrimitive(context, *region);
        AdaptToPrimitiveBox(stats.get(), region);
        calcStats(stats.get(), region, holes);
        StopCheck();
        if (prefs->numEnvelopeRuns > 0) DoEnvelopeSimulations(region, stats.get(), holes);
        korvale::saveResults(context, *stats, *region, holes, shaveNumber);
    } catch (const CalcError&) {
        throw kFitFailedCode;
    }
}

void Calculator::AdaptToPrimitiveBox(Stats* stats, BoundingBox* region) {
    CrystalArray& xls = *region->crystals;
    std::size_t i = 0;
    while (i < xls.size()) {
        if (!region->PointInBox(xls.xls[i].center, 0))
            xls.RemoveItem(i);
        else
            ++i;
    }
    stats->numXlsUsed = xls.GetCount();
    for (const Crystal& c : xls.xls) stats->meanRadiusCF += c.r;
    stats->meanRadiusCF /= stats->numXlsUsed;
    xls.RebuildList();
}

void Calculator::calcStats(Stats* stats, BoundingBox* region, HoleSet* holes) {
    setProgTitle("Computing Statistics...");
    if (prefs->applyObservabilityFilter && holes)
        holes->TidyCrystalsUp(*region->crystals, &reporter);
    korvale::DoInitialStats(context, *stats, *region, holes);
    StopCheck();
    korvale::ComputeVolumes(context, *stats, *region);
    StopCheck();
    if (prefs->doImpingement && stats->growthType == 6)
        region->crystals->CorrectForImpingement(context);
    StopCheck();
    korvale::ComputeRadiusStats(context, *stats, *region);
    StopCheck();
    if (prefs->doOthers || prefs->includeRegCSD || prefs->doLMcfPcf) {
        korvale::ComputeNeighbors(context, *region, holes);
        StopCheck();
        korvale::ComputeNNStats(context, *stats, *region);
        StopCheck();
    }
    if (prefs->doOthers) {
        korvale::ComputeAvramiTest(*stats, *region);
        StopCheck();
        korvale::ComputeCSDStats(*stats, *region);
        StopCheck();
    }
    if (prefs->doQuadrat) {
        try {
            korvale::ComputeQuadrat(context, *stats, *region, holes);
        } catch (const QuadratFailed&) {
            // The test ends here; its fields keep their cleared values.
        }
        StopCheck();
    }
    if (prefs->doRandomPt) korvale::ComputeRandomPt(context, *stats, *region, holes);
    StopCheck();
    if (!prefs->doLMcfPcf) return;
    if (stats->isMeasured) {
        double step;
        if (prefs->specifyTestDistance)
            step = prefs->testDistanceInterval;
        else
            step = (2 * prefs->EpanecnikovCVal / CubeRoot(stats->intensity)) *
                   (1 + prefs->overlap * (-0.01));
        double quotient = std::floor(prefs->numNNDist * stats->meanSeparation / step);
        // A step or separation that is not a number leaves no distance at all.
        short n = std::isfinite(quotient) && quotient >= 0
                      ? static_cast<short>(std::min(1 + quotient, 32766.0))
                      : 0;
        stats->SetCFParams(n, prefs->outputSigmas);
        for (short i = 1; i <= n; ++i) stats->testDistances[static_cast<std::size_t>(i)] = i * step;
    }
    korvale::ComputeCFs_Both(context, *stats, *region, holes);
}

// ---- Stage forwarders ----------------------------------------------------

void Calculator::FindBestPrimitive(BoundingBox* region, HoleSet*) {
    korvale::FindBestPrimitive(context, *region);
}
void Calculator::DoInitialStats(Stats* stats, BoundingBox* region, HoleSet* holes) {
    korvale::DoInitialStats(context, *stats, *region, holes);
}
void Calculator::ComputeVolumes(Stats* stats, BoundingBox* region, HoleSet*) {
    korvale::ComputeVolumes(context, *stats, *region);
}
void Calculator::ComputeRadiusStats(Stats* stats, BoundingBox* region, HoleSet*) {
    korvale::ComputeRadiusStats(context, *stats, *region);
}
void Calculator::ComputeAvramiTest(Stats* stats, BoundingBox* region, HoleSet*) {
    korvale::ComputeAvramiTest(*stats, *region);
}
void Calculator::ComputeCSDStats(Stats* stats, BoundingBox* region, HoleSet*) {
    korvale::ComputeCSDStats(*stats, *region);
}
void Calculator::ComputeNeighbors(Stats*, BoundingBox* region, HoleSet* holes) {
    korvale::ComputeNeighbors(context, *region, holes);
}
void Calculator::ComputeNNStats(Stats* stats, BoundingBox* region, HoleSet*) {
    korvale::ComputeNNStats(context, *stats, *region);
}
void Calculator::ComputeQuadrat(Stats* stats, BoundingBox* region, HoleSet* holes) {
    korvale::ComputeQuadrat(context, *stats, *region, holes);
}
void Calculator::ComputeRandomPt(Stats* stats, BoundingBox* region, HoleSet* holes) {
    korvale::ComputeRandomPt(context, *stats, *region, holes);
}
void Calculator::ComputeCFs_Both(Stats* stats, BoundingBox* region, HoleSet* holes) {
    korvale::ComputeCFs_Both(context, *stats, *region, holes);
}
void Calculator::DoEnvelopeSimulations(BoundingBox* region, Stats* measured, HoleSet* holes) {
    korvale::DoEnvelopeSimulations(
        context, *region, *measured, holes,
        [&](Stats& sim, BoundingBox& simRegion) { calcStats(&sim, &simRegion, holes); });
}
double Calculator::CorrectedXlVol(Stats* stats, CrystalArray* xls, std::int16_t i,
                                  const Crystal& xl) {
    return korvale::CorrectedXlVol(stats->numEngulfed, *xls, i, xl);
}
double Calculator::NearestSideHoleDist(BoundingBox* region, HoleSet* holes, const Point3DFloat& p) {
    return korvale::NearestSideHoleDist(*region, holes, p);
}
void Calculator::saveResults(Stats* stats, BoundingBox* region, HoleSet* holes, short shaveNumber) {
    korvale::saveResults(context, *stats, *region, holes, shaveNumber);
}
void Calculator::DoKorvaleFile(Stats* stats, BoundingBox* region, HoleSet* holes,
                               short shaveNumber) {
    korvale::DoKorvaleFile(context, *stats, *region, holes, shaveNumber);
}
void Calculator::WritePrefsSettings(stringFile* out) { korvale::WritePrefsSettings(*host, *out); }
std::string Calculator::MakeCSDFilePath(BoundingBox* region, short kind, short shaveNumber) {
    if (!region)
        throw MessageError(
            "A size-distribution file was requested for a region without a dataset file.");
    return korvale::MakeCSDFilePath(*region, kind, shaveNumber);
}
void Calculator::SaveCSD(BoundingBox* region, Stats* stats, short shaveNumber,
                         const std::vector<double>& bins, short kind, double binWidth) {
    korvale::SaveCSD(context, *region, *stats, shaveNumber, bins, kind, binWidth);
}
void Calculator::DoMeanCumCSD(Stats* stats, BoundingBox* region, short shaveNumber) {
    korvale::DoMeanCumCSD(context, *stats, *region, shaveNumber);
}
void Calculator::DoMaxCumCSD(Stats* stats, BoundingBox* region, short shaveNumber) {
    korvale::DoMaxCumCSD(context, *stats, *region, shaveNumber);
}
void Calculator::DoLogCSD(Stats* stats, BoundingBox* region, short shaveNumber) {
    korvale::DoLogCSD(context, *stats, *region, shaveNumber);
}
void Calculator::DoNNCSD(Stats* stats, BoundingBox* region, short shaveNumber) {
    korvale::DoNNCSD(context, *stats, *region, shaveNumber);
}
void Calculator::DoRegCSD(Stats* stats, BoundingBox* region, short shaveNumber) {
    korvale::DoRegCSD(context, *stats, *region, shaveNumber);
}
bool Calculator::shaveData(BoundingBox* source, BoundingBox* copy, short step) {
    return korvale::shaveData(*prefs, *source, *copy, step);
}

}  // namespace korvale
