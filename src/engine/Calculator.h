#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Host.h"
#include "engine/PrefStruct.h"
#include "engine/Rand48.h"
#include "engine/Reporter.h"
#include "engine/RunContext.h"
#include "geometry/PrimitiveFitting.h"
#include "stats/QuadratTests.h"

namespace korvale {

class stringFile;
class BoundingBox;
class CrystalArray;
class HoleSet;
class SideSet;
class WorkerPool;
struct Crystal;
struct Point3DFloat;
struct Stats;

// The analysis driver of one run and the engine's only door to the host:
// progress, messages, alerts, stop requests and the run log all pass here.
// It owns the run's random generators, reseeded with `seed` for every file.
class Calculator {
public:
    static constexpr int kNumberOfProgressCalls = Reporter::kNumberOfProgressCalls;
    // Thrown integers: the user stopped; the fitter failed after its alert.
    static constexpr int kStopCode = korvale::kStopCode;
    static constexpr int kFitFailedCode = 102;

    using CalcError = PrimitiveFitFailed;
    using QuadratFailed = korvale::QuadratFailed;
    struct SimulationErr {};

    Calculator(void* owner, Host* host, const PrefStruct* prefs);
    ~Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    void* owner;
    Host* host;
    const PrefStruct* prefs;
    // The run's settings, generators, reporter and threads, handed to every
    // stage. The members below are names for its parts, kept for the front
    // ends, which set the threads and the algorithms before a run.
    RunContext context;
    Reporter& reporter;
    Rand48& rng;
    Rand48& shuffleRng;
    bool& straightforward;
    unsigned& threads;
    std::shared_ptr<WorkerPool>& workers;

    const PrefStruct* getPrefs() const { return prefs; }

    // ---- Host messages (forwarded to the reporter) ---------------------
    void setupProgress(const char* progMessage, const char* shaveMessage, const char* envMessage,
                       const char* title, short increments, double min, double max, double cur,
                       bool indeterminate);
    void progress(double x) { reporter.progress(x); }
    void setProgMessage(const char* text) { reporter.setProgMessage(text); }
    void setProgTitle(const char* text) { reporter.setProgTitle(text); }
    void setEnvMessage(const char* text) { reporter.setEnvMessage(text); }
    void setShaveMessage(const char* text) { reporter.setShaveMessage(text); }
    // buttons: titles separated by "|" (null = the host's OK/Cancel).
    // Returns the chosen button's index (the host's answer minus 1000).
    int postError(const char* message, const char* title, const char* buttons,
                  short defaultButton, double dismissIn);
    bool shouldStopCalculating() { return reporter.shouldStopCalculating(); }
    // Throws kStopCode when the host asks to stop.
    void StopCheck() { reporter.StopCheck(); }

    // ---- Run log (written only when `verbose` is on) -------------------
    void log(const char* text) {
        if (text) reporter.log(text);
    }
    void log(const std::string& text) { reporter.log(text); }
    // The log path for a dataset: the log folder, the file's last component
    // and the suffix ("_Log.txt", or "_log" in a shave analysis).
    std::string LogPathFor(const std::string& datasetPath, const char* suffix) const;
    void OpenLog(const std::string& datasetPath, const char* suffix);
    void CloseLog();

    // Reseeds both generators with `seed`.
    void ReseedGenerators() { context.ReseedGenerators(); }

    // ---- Driver --------------------------------------------------------
    bool runAnalysis(const std::vector<std::string>& paths, const std::string& holesPath);
    bool reduceDataInFile(const std::string& path, const std::string& holesPath);
    // shaveNumber: the shave step being reduced (its reports carry the step's
    // name), -1 for a plain reduction.
    void reduceOneDataset(BoundingBox* region, HoleSet* holes, short shaveNumber = -1);
    void AdaptToPrimitiveBox(Stats* stats, BoundingBox* region);
    void calcStats(Stats* stats, BoundingBox* region, HoleSet* holes);
    bool shaveAndReduceData(const std::string& path);
    // One dataset file under the file handlers' policy: reseeds, opens the
    // run log, runs the body; a thrown integer (a stop) or message text ends
    // the file with false (the message logged and shown in a "Korvale Error"
    // alert); the log is closed in every case.
    bool ProcessFile(const std::string& path, const char* logSuffix,
                     const std::function<void()>& body);

    // ---- Stages, forwarded to the free functions of their modules ------
    void FindBestPrimitive(BoundingBox* region, HoleSet* holes);
    void DoInitialStats(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeVolumes(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeRadiusStats(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeAvramiTest(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeCSDStats(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeNeighbors(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeNNStats(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeQuadrat(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeRandomPt(Stats* stats, BoundingBox* region, HoleSet* holes);
    void ComputeCFs_Both(Stats* stats, BoundingBox* region, HoleSet* holes);
    void DoEnvelopeSimulations(BoundingBox* region, Stats* measured, HoleSet* holes);
    double CorrectedXlVol(Stats* stats, CrystalArray* xls, std::int16_t i, const Crystal& xl);
    double NearestSideHoleDist(BoundingBox* region, HoleSet* holes, const Point3DFloat& p);
    void saveResults(Stats* stats, BoundingBox* region, HoleSet* holes, short shaveNumber);
    void DoKorvaleFile(Stats* stats, BoundingBox* region, HoleSet* holes, short shaveNumber);
    void WritePrefsSettings(stringFile* out);
    std::string MakeCSDFilePath(BoundingBox* region, short kind, short shaveNumber = -1);
    void SaveCSD(BoundingBox* region, Stats* stats, short shaveNumber, const std::vector<double>& bins,
                 short kind, double binWidth);
    void DoMeanCumCSD(Stats* stats, BoundingBox* region, short shaveNumber);
    void DoMaxCumCSD(Stats* stats, BoundingBox* region, short shaveNumber);
    void DoLogCSD(Stats* stats, BoundingBox* region, short shaveNumber);
    void DoNNCSD(Stats* stats, BoundingBox* region, short shaveNumber);
    void DoRegCSD(Stats* stats, BoundingBox* region, short shaveNumber);
    bool shaveData(BoundingBox* source, BoundingBox* copy, short step);
};

}  // namespace korvale
