#include "engine/Calculator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "crystals/CrystalArray.h"
#include "engine/Errors.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/NumericHelpers.h"
#include "io/stringFile.h"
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
        BoundingBox region(this, dataset);
        StopCheck();
        std::unique_ptr<stringFile> holesFile;
        std::unique_ptr<HoleSet> holes;
        if (!holesPath.empty()) {
            holesFile = std::make_unique<stringFile>(false, holesPath);
            holes = std::make_unique<HoleSet>(this, 100, *holesFile);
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
            xls.FindObservabilityValues(prefs->observabilityPercent, stats->crit1Setting,
                                        stats->crit2Setting);
        } else {
            stats->crit1Setting = prefs->crit1Factor;
            stats->crit2Setting = prefs->crit2Factor;
        }
        if (prefs->applyObservabilityFilter)
            xls.FilterForObservability(stats->crit1Setting, stats->crit2Setting,
                                       stats->crit1Rejects, stats->crit2Rejects);
        if (prefs->sampleShape == 0 || !prefs->exscribedPrimitive) region->FindConvexHull();
        StopCheck();
        FindBestPrimitive(region, holes);
        AdaptToPrimitiveBox(stats.get(), region);
        calcStats(stats.get(), region, holes);
        StopCheck();
        if (prefs->numEnvelopeRuns > 0) DoEnvelopeSimulations(region, stats.get(), holes);
        saveResults(stats.get(), region, holes, shaveNumber);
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
    if (prefs->applyObservabilityFilter && holes) holes->TidyCrystalsUp(*region->crystals);
    DoInitialStats(stats, region, holes);
    StopCheck();
    ComputeVolumes(stats, region, holes);
    StopCheck();
    if (prefs->doImpingement && stats->growthType == 6) region->crystals->CorrectForImpingement();
    StopCheck();
    ComputeRadiusStats(stats, region, holes);
    StopCheck();
    if (prefs->doOthers || prefs->includeRegCSD || prefs->doLMcfPcf) {
        ComputeNeighbors(stats, region, holes);
        StopCheck();
        ComputeNNStats(stats, region, holes);
        StopCheck();
    }
    if (prefs->doOthers) {
        ComputeAvramiTest(stats, region, holes);
        StopCheck();
        ComputeCSDStats(stats, region, holes);
        StopCheck();
    }
    if (prefs->doQuadrat) {
        try {
            ComputeQuadrat(stats, region, holes);
        } catch (const QuadratFailed&) {
            // The test ends here; its fields keep their cleared values.
        }
        StopCheck();
    }
    if (prefs->doRandomPt) ComputeRandomPt(stats, region, holes);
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
    ComputeCFs_Both(stats, region, holes);
}

}  // namespace korvale
