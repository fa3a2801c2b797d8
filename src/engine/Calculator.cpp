#include "engine/Calculator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "core/SettingCodes.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "crystals/ObservabilityCriteria.h"
#include "crystals/OverlapIndex.h"
#include "engine/FailureText.h"
#include "engine/SettingRanges.h"
#include "engine/ShaveAnalysis.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/PrimitiveFitting.h"
#include "geometry/RegionBoundary.h"
#include "geometry/RegionStatement.h"
#include "io/AtomicWrite.h"
#include "io/DatasetReports.h"
#include "io/DistanceFunctionsFile.h"
#include "io/HullExport.h"
#include "io/IntegrateReader.h"
#include "io/IntegrateWriter.h"
#include "io/ReportSet.h"
#include "io/ResultsFile.h"
#include "io/SizeDistributionFiles.h"
#include "io/stringFile.h"
#include "stats/EnvelopeSimulations.h"
#include "stats/GlobalTests.h"
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"
#include "stats/StatsPipeline.h"

namespace korvale {

namespace {

// A run log that could not be created or written ends its dataset like any
// other report that could not be written (the log itself is closed first).
void ThrowIfLogFailed(Reporter& reporter, std::unique_ptr<stringFile>& logFile) {
    if (!logFile || logFile->writeError.empty()) return;
    std::string text = WriteFailureText(logFile->getPath(), logFile->writeError);
    reporter.CloseLog();
    logFile.reset();
    throw MessageError(text);
}

// Correlation functions without a single distance say why, naming the
// dataset, instead of leaving an empty table.
void WarnIfNoDistances(RunContext& ctx, const Stats& stats, const BoundingBox& region) {
    if (!ctx.prefs.doLMcfPcf || stats.numTestDistances > 0) return;
    const std::string dataset = !region.crystals->sourcePath.empty()
                                    ? LastPathComponent(region.crystals->sourcePath)
                                    : "dataset";
    const std::string text = dataset + ": " + kTooFewCrystalsReason + ".";
    ctx.reporter.postError(Alert(text, "Korvale Warning"));
}

}  // namespace

Calculator::Calculator(Host* hostObject, const PrefStruct* settings, CancelToken cancel)
    : host(hostObject),
      prefs(settings),
      context(hostObject, *settings, std::move(cancel)),
      straightforward(context.straightforward),
      threads(context.threads),
      workers(context.workers) {}

Calculator::~Calculator() = default;

// ---- Run log -----------------------------------------------------------

std::string Calculator::LogPathFor(const std::string& datasetPath, const char* suffix) const {
    std::string folder = host->logFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + LastPathComponent(datasetPath) + suffix;
}

void Calculator::OpenLog(const std::string& datasetPath, const char* suffix) {
    CloseLog();
    if (!prefs->verbose) return;
    logFile = std::make_unique<stringFile>(true, LogPathFor(datasetPath, suffix), true);
    context.reporter.OpenLog(
        [file = logFile.get()](const std::string& text) { file->putOneLine(text); });
    ThrowIfLogFailed(context.reporter, logFile);
}

void Calculator::CloseLog() {
    context.reporter.CloseLog();
    logFile.reset();
}

// ---- Driver ------------------------------------------------------------

bool Calculator::runAnalysis(const std::vector<std::string>& paths, const std::string& holesPath) {
    // The version and the settings' texts the reports print, as they stand
    // when the run starts.
    context.CaptureHostTexts();
    // A choice no stage knows, or a count or length its meaning excludes,
    // would fail deep inside the first dataset (or mislead without failing).
    if (std::string problem = RecordRangeProblem(*prefs); !problem.empty()) {
        context.reporter.postError(Alert(problem, "Korvale Error"));
        return false;
    }
    // Names the reports could not carry, or that two datasets would share,
    // are found before anything is written.
    if (std::string problem = DatasetListProblem(paths); !problem.empty()) {
        context.reporter.postError(Alert(problem, "Korvale Error"));
        return false;
    }
    // A dataset that fails is named and the batch goes on with the next; a
    // stop ends the batch.
    failures.clear();
    stopped = false;
    for (const std::string& path : paths) {
        lastFailure.clear();
        context.reporter.ClearLastAlert();
        bool done = false;
        try {
            done = prefs->doShave ? shaveAndReduceData(path) : reduceDataInFile(path, holesPath);
        } catch (const MessageError& e) {
            context.reporter.postError(Alert(e.what(), "Korvale Error"));
            lastFailure = e.what();
        }
        if (stopped) return false;
        if (!done)
            failures.push_back({path, !lastFailure.empty() ? lastFailure
                                      : !context.reporter.LastAlert().empty()
                                          ? context.reporter.LastAlert()
                                          : std::string("it ended after an error")});
    }
    return failures.empty();
}

bool Calculator::ProcessFile(const std::string& path, const char* logSuffix,
                             const std::function<void()>& body) {
    ReseedGenerators();
    context.run = NewRunIdentity();
    // Everything the body opens lives in its own scope and is released before
    // the log closes, whatever ends the file.
    try {
        // One run at a time writes a dataset's reports; a second one waits.
        DatasetLock lock(path, [&](bool first) {
            if (first) context.reporter.setupProgress(Indeterminate(WaitingForDatasetText(path)));
            context.reporter.StopCheck();
        });
        RemoveStaleReportTemporaries(path);
        OpenLog(path, logSuffix);
        body();
        ThrowIfLogFailed(context.reporter, logFile);
    } catch (const StopRequested&) {
        CloseLog();
        stopped = true;
        return false;
    } catch (const RunEnded&) {
        CloseLog();
        return false;
    } catch (const MessageError& e) {
        context.reporter.Log(e.what());
        context.reporter.postError(Alert(e.what(), "Korvale Error"));
        lastFailure = e.what();
        CloseLog();
        return false;
    } catch (const std::exception& e) {
        // Said with the dataset and the step it came in; only what is not a
        // standard exception stays unidentified.
        const std::string text = UnforeseenFailureText(e, path, context.reporter.CurrentStep());
        lastFailure = text;
        context.reporter.Log(text);
        context.reporter.postError(Alert(text, "Korvale Error"));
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
        context.reporter.setupProgress(Indeterminate(reading));
        context.reporter.Log(reading + "\n");
        stringFile dataset(false, path);
        context.reporter.StopCheck();
        BoundingBox region = ReadRegion(context, dataset);
        context.reporter.StopCheck();
        std::unique_ptr<stringFile> holesFile;
        std::unique_ptr<HoleSet> holes;
        if (!holesPath.empty()) {
            holesFile = std::make_unique<stringFile>(false, holesPath);
            holes = ReadHoleSet(context, 100, *holesFile);
        }
        context.reporter.StopCheck();
        // Once its reports are in place the dataset is done, even if a stop
        // comes while they are renamed.
        reduceOneDataset(&region, holes.get());
    });
}

void Calculator::reduceOneDataset(BoundingBox* region, HoleSet* holes, short shaveNumber) {
    // The hull export and the reports replace the old ones together, at the
    // end; whatever ends the dataset before then leaves the old set alone.
    CrystalArray& xls = *region->crystals;
    ReportSet reports(!xls.sourcePath.empty() ? ReportJournalPath(xls.sourcePath, shaveNumber)
                                              : "");
    auto stats = std::make_unique<Stats>(true);
    // The observability criteria, and the merging of the pairs they reject.
    const ObservabilityOptions observability = ObservabilityOptionsFrom(*prefs);
    const ObservabilityCriteria criteria = ObservabilityCriteriaOf(context, observability, xls);
    stats->crit1Setting = criteria.crit1;
    stats->crit2Setting = criteria.crit2;
    if (observability.filter)
        xls.FilterForObservability(context, criteria.crit1, criteria.crit2, stats->crit1Rejects,
                                   stats->crit2Rejects);
    // The sample region: the stated bounds or the hull, then the primitive.
    RegionStatement statement = NoteStatedBounds(*region);
    const PrimitiveOptions primitive = PrimitiveOptionsFrom(*prefs);
    if (primitive.sampleShape == kShapeSidesBox || !primitive.exscribed) {
        ReportSet::Collecting collecting(reports);
        FindSampleRegion(context, *region, ExportBoxData, prefs->outputHull);
    }
    context.reporter.StopCheck();
    korvale::FindBestPrimitive(context, primitive, *region);
    statement = DescribeRegion(std::move(statement), *region, primitive, prefs->seed);
    for (const std::string& line : RegionLogLines(statement)) context.reporter.Log(line + "\n");
    stats->region = std::make_shared<const RegionStatement>(std::move(statement));
    AdaptToPrimitiveBox(stats.get(), region);
    calcStats(stats.get(), region, holes);
    context.reporter.StopCheck();
    WarnIfNoDistances(context, *stats, *region);
    if (prefs->numEnvelopeRuns > 0) {
        DoEnvelopeSimulations(region, stats.get(), holes);
        if (stats->envelopeRuns && (prefs->doLMcfPcf || stats->distanceFunctions))
            stats->globalTests = std::make_shared<GlobalTestResults>(
                RunGlobalTests(*stats, *stats->envelopeRuns, prefs->doLMcfPcf, testRange));
    }
    {
        ReportSet::Collecting collecting(reports);
        korvale::saveResults(context, *stats, *region, holes, shaveNumber);
    }
    context.reporter.StopCheck();
    reports.Commit();
}

void Calculator::AdaptToPrimitiveBox(Stats* stats, BoundingBox* region) {
    CrystalArray& xls = *region->crystals;
    xls.RemoveIf([&](const Crystal& c) {
        return context.keepBoundaryCrystals ? !CentreInRegion(*region, c.center)
                                            : !region->PointInBox(c.center, 0);
    });
    stats->numXlsUsed = xls.GetCount();
    for (const Crystal& c : xls.xls) stats->meanRadiusCF += c.r;
    stats->meanRadiusCF /= stats->numXlsUsed;
    xls.RebuildList();
}

StatsPipeline Calculator::Pipeline() const {
    StageOptions options = StageOptionsFrom(*prefs);
    options.distanceFunctions = distanceFunctions;
    return StatsPipeline(options);
}

void Calculator::calcStats(Stats* stats, BoundingBox* region, HoleSet* holes) {
    Pipeline().RunAll({context, *stats, *region, holes});
}

void Calculator::DoEnvelopeSimulations(BoundingBox* region, Stats* measured, HoleSet* holes) {
    korvale::DoEnvelopeSimulations(
        context, *region, *measured, holes, Pipeline(),
        [&](const BoundingBox& sim, const Stats& measuredStats, int run, double newMeanR) {
            if (host->simulationFilesRequested())
                WriteSimulationFile(context, sim, measuredStats, run, newMeanR);
        });
}

}  // namespace korvale
