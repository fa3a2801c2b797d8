#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Host.h"
#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "stats/GlobalEnvelopeTests.h"
#include "stats/StatsPipeline.h"

namespace korvale {

class BoundingBox;
class HoleSet;
class WorkerPool;
class stringFile;
struct Stats;

// The analysis driver of one run: the file policy and the stage order. It
// owns the run context (settings, generators reseeded with `seed` for every
// file, the reporter through which everything reaches the host, threads).
class Calculator {
  public:
    // `cancel`: the run's cancel token (a front end cancels it to stop the
    // run; a fresh one by default).
    Calculator(Host* host, const PrefStruct* prefs, CancelToken cancel = {});
    ~Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    Host* host;
    const PrefStruct* prefs;
    // The run's settings, generators, reporter and threads, handed to every
    // stage. The members below name its parts that the front ends set
    // before a run.
    RunContext context;
    bool& straightforward;
    unsigned& threads;
    std::shared_ptr<WorkerPool>& workers;
    // The run log of the file being analysed (direct-write), none between files.
    std::unique_ptr<stringFile> logFile;
    // Also estimate G, F and J with their envelopes and write them as
    // "<dataset without extension>.GFJ" (stats/DistanceFunctions.h).
    bool distanceFunctions = false;
    // The distances of the global envelope tests (`korvale run --test-range`);
    // none: every distance where all curves are defined.
    std::optional<DistanceRange> testRange;

    const PrefStruct* getPrefs() const { return prefs; }

    // ---- Run log (written only when `verbose` is on) -------------------
    // The log path for a dataset: the log folder, the file's last component
    // and the suffix ("_Log.txt", or "_log" in a shave analysis).
    std::string LogPathFor(const std::string& datasetPath, const char* suffix) const;
    void OpenLog(const std::string& datasetPath, const char* suffix);
    void CloseLog();

    // Reseeds both generators with `seed`.
    void ReseedGenerators() { context.ReseedGenerators(); }

    // ---- Driver: the file policy and the stage order -------------------
    // The datasets of the last runAnalysis that failed, each with why (the
    // batch goes on past them); whether it ended at the user's stop.
    struct DatasetFailure {
        std::string path;
        std::string reason;
    };
    std::vector<DatasetFailure> failures;
    bool stopped = false;
    // Why the file being processed failed, when it said so.
    std::string lastFailure;
    // Runs every dataset in order: true when all completed. A failed one is
    // added to `failures` and the next one starts; a stop ends the run.
    bool runAnalysis(const std::vector<std::string>& paths, const std::string& holesPath);
    bool reduceDataInFile(const std::string& path, const std::string& holesPath);
    // shaveNumber: the shave step being reduced (its reports carry the step's
    // name), -1 for a plain reduction.
    void reduceOneDataset(BoundingBox* region, HoleSet* holes, short shaveNumber = -1);
    void AdaptToPrimitiveBox(Stats* stats, BoundingBox* region);
    // The statistics stage list (stats/StatsPipeline.h) with the options of
    // the run's settings (and G, F and J when `distanceFunctions`).
    StatsPipeline Pipeline() const;
    // Every statistics stage of the stage list, in order.
    void calcStats(Stats* stats, BoundingBox* region, HoleSet* holes);
    // The envelope simulations, each reduced by the same stage list.
    void DoEnvelopeSimulations(BoundingBox* region, Stats* measured, HoleSet* holes);
    bool shaveAndReduceData(const std::string& path);
    // One dataset file under the file handlers' policy: reseeds, opens the
    // run log, runs the body; a RunEnded (a stop, or a failure already
    // reported) or a MessageError ends the file with false (the message
    // logged and shown in a "Korvale Error" alert); anything else passes on.
    // The log is closed in every case.
    bool ProcessFile(const std::string& path, const char* logSuffix,
                     const std::function<void()>& body);
};

}  // namespace korvale
