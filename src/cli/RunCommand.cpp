#include "cli/RunCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/ExitStatus.h"
#include "cli/GlobalTestsLines.h"
#include "cli/Interrupt.h"
#include "cli/OutputWatch.h"
#include "cli/RegionLines.h"
#include "core/ProcessorCores.h"
#include "engine/Calculator.h"
#include "engine/Errors.h"
#include "engine/SettingRanges.h"
#include "engine/SettingsTable.h"
#include "io/DatasetReports.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

// Checks one override; `where` says where it came from, for the message.
void CheckOverride(const std::string& key, const std::string& text, const std::string& where) {
    const SettingInfo* info = FindSetting(key);
    if (!info) throw UsageError(UnknownSettingText(key) + where);
    if (std::string problem = SettingRangeProblem(*info, text); !problem.empty())
        throw UsageError(problem + where);
    PrefStruct scratch;
    if (!SetPrefField(scratch, *info, text))
        throw UsageError("setting " + key + ": cannot read the value \"" + text + "\"" + where);
}

// A results file by its name (NAME.Korvale, any case): not a dataset.
bool IsResultsFileName(const std::string& path) {
    static const std::string kExtension = ".korvale";
    if (path.size() < kExtension.size()) return false;
    std::string tail = path.substr(path.size() - kExtension.size());
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == kExtension;
}

// Why run logs cannot be written into `folder`, or an empty text.
std::string LogFolderProblem(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return std::strerror(ENOENT);
    if (!std::filesystem::is_directory(folder, ec)) return std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

// The number of datasets to analyse at once: the request (0 for one per
// processor core), never more than there are datasets.
std::size_t JobCount(int requested, std::size_t datasets) {
    std::size_t jobs = requested > 0 ? static_cast<std::size_t>(requested) : ProcessorCores();
    return std::min(jobs, datasets);
}

// The threads each of `running` datasets analysed at once may use inside
// its own analysis: the requested total (0: one per core) shared out.
unsigned ThreadsPerDataset(int requested, std::size_t running) {
    const unsigned total = requested > 0 ? static_cast<unsigned>(requested) : ProcessorCores();
    return std::max<unsigned>(1, total / static_cast<unsigned>(std::max<std::size_t>(1, running)));
}

// Analyses the datasets on `jobs` threads, each dataset with a calculator
// (and so random generators) of its own, so its reports are the same as in
// a run of one dataset at a time. The datasets start in list order; after a
// dataset fails (or the run is stopped) no further one starts, and those
// already started run to their end. True when every dataset was analysed.
bool RunInParallel(const RunRequest& request, const PrefStruct& prefs, TerminalHost& host,
                   const CancelToken& cancel, std::size_t jobs,
                   std::vector<Calculator::DatasetFailure>& failures) {
    const std::vector<std::string>& paths = request.datasets;
    std::mutex mutex;
    std::size_t next = 0;
    bool halted = false, allDone = true;

    // The next dataset to start, or none once the run has been stopped; a
    // dataset that fails is named at the end and the others go on.
    auto take = [&](std::size_t& index) {
        std::lock_guard<std::mutex> lock(mutex);
        if (halted || next >= paths.size()) return false;
        index = next++;
        return true;
    };
    auto worker = [&] {
        std::size_t index = 0;
        while (take(index)) {
            TerminalHost::Job jobHost(host, paths[index]);
            bool done = false;
            std::vector<Calculator::DatasetFailure> failed;
            try {
                Calculator calc(&jobHost, &prefs, cancel);
                calc.straightforward = request.referenceAlgorithms;
                calc.distanceFunctions = request.distanceFunctions;
                calc.context.keepBoundaryCrystals = !request.moveBoundaryCrystals;
                calc.testRange = ParseTestRange(request.testRange);
                calc.threads = ThreadsPerDataset(request.jobs, jobs);
                done = calc.runAnalysis({paths[index]}, request.holes);
                failed = calc.failures;
            } catch (...) {
                jobHost.postError(kUnidentifiedErrorText, "Korvale Error", {}, -1, -1);
                failed = {{paths[index], kUnidentifiedErrorText}};
                done = false;
            }
            std::lock_guard<std::mutex> lock(mutex);
            failures.insert(failures.end(), failed.begin(), failed.end());
            allDone = allDone && done;
            if (host.shouldStopCalculating() || (!done && failed.empty())) halted = true;
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < jobs; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    return allDone && next >= paths.size();
}

}  // namespace

std::map<std::string, std::string> CollectOverrides(const std::string& settingsFile,
                                                    const std::vector<std::string>& sets) {
    std::map<std::string, std::string> overrides;
    if (!settingsFile.empty()) {
        SettingsStore file(settingsFile);
        std::string problem = file.damage();
        if (!problem.empty() || !file.sync(&problem)) throw UsageError("--settings: " + problem);
        for (const std::string& key : file.storedKeys()) {
            if (SettingsStore::IsFrontEndKey(key)) continue;  // a copy of the user's store
            std::string text = file.storedText(key).value_or("");
            CheckOverride(key, text, " in " + settingsFile);
            overrides[key] = text;
        }
    }
    for (const std::string& set : sets) {
        std::size_t equals = set.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set " + set + ": expected KEY=VALUE");
        std::string key = set.substr(0, equals);
        std::string text = set.substr(equals + 1);
        CheckOverride(key, text, " (--set " + set + ")");
        overrides[key] = text;
    }
    return overrides;
}

int RunDatasets(const RunRequest& request, const Terminal& terminal) {
    std::map<std::string, std::string> overrides;
    try {
        for (const std::string& path : request.datasets)
            if (IsResultsFileName(path))
                throw UsageError(path +
                                 ": this is a results file: did you mean korvale plot or korvale "
                                 "export? (korvale plot " +
                                 path + " --out FILE.png, korvale export " + path +
                                 " --format json)");
        overrides = CollectOverrides(request.settingsFile, request.sets);
        ParseTestRange(request.testRange);
    } catch (const UsageError& e) {
        terminal.err << "korvale run: " << e.what() << '\n';
        return kExitUsage;
    }

    PrefStruct prefs;
    {
        SettingsStore store;
        if (std::string damage = store.damage(); !damage.empty())
            terminal.err << "korvale run: " << damage << "; the defaults are used for this run.\n";
        try {
            prefs = FillPrefStruct([&](const std::string& key) -> std::optional<std::string> {
                auto found = overrides.find(key);
                if (found != overrides.end()) return found->second;
                return store.storedText(key);
            });
        } catch (const std::invalid_argument& e) {
            terminal.err << "korvale run: " << e.what() << " (stored in " << store.fileName()
                         << "; change it with `korvale settings set` or "
                            "`korvale settings restore-defaults`)\n";
            return kExitError;
        }
    }

    // A log folder asked for by name must take the logs; the default one
    // (the desktop) may be missing, which the host says once, and then the
    // engine keeps no log rather than failing on every dataset.
    PrefStruct enginePrefs = prefs;
    if (prefs.verbose && !request.host.logDir.empty()) {
        std::string problem = LogFolderProblem(request.host.logDir);
        if (!problem.empty()) {
            terminal.err << "korvale run: cannot write the run logs into the folder \""
                         << request.host.logDir << "\" (--log-dir): " << problem << ".\n";
            return kExitError;
        }
    }

    // The first Ctrl-C cancels the run's token: every dataset and task of
    // the run sees it at its next stop check, without asking the host.
    ClearInterrupt();
    const CancelToken cancel = InterruptToken();
    TerminalHost host(request.host, prefs, terminal, [cancel] { return cancel.Cancelled(); });
    std::vector<std::string> watchedFolders;
    if (prefs.verbose) {
        watchedFolders.push_back(host.logFolder());
        std::error_code ec;
        if (!std::filesystem::is_directory(watchedFolders.back(), ec)) enginePrefs.verbose = false;
    }
    OutputWatch outputs(request.datasets, watchedFolders);

    InstallInterruptHandler();
    std::vector<Calculator::DatasetFailure> failures;
    bool completed = false;
    const std::size_t jobs = JobCount(request.jobs, request.datasets.size());
    if (std::string problem = RecordRangeProblem(prefs); !problem.empty()) {
        // Said once here, not by each of the datasets started at once.
        host.postError(problem.c_str(), "Korvale Error", {}, -1, -1);
    } else if (std::string listProblem = DatasetListProblem(request.datasets);
               !listProblem.empty()) {
        host.postError(listProblem.c_str(), "Korvale Error", {}, -1, -1);
    } else if (jobs <= 1) {
        try {
            Calculator calc(&host, &enginePrefs, cancel);
            calc.straightforward = request.referenceAlgorithms;
            calc.distanceFunctions = request.distanceFunctions;
            calc.context.keepBoundaryCrystals = !request.moveBoundaryCrystals;
            calc.testRange = ParseTestRange(request.testRange);
            calc.threads = ThreadsPerDataset(request.jobs, 1);
            completed = calc.runAnalysis(request.datasets, request.holes);
            failures = calc.failures;
        } catch (...) {
            // Whatever the engine did not anticipate ends the run with one alert.
            host.postError(kUnidentifiedErrorText, "Korvale Error", {}, -1, -1);
            completed = false;
        }
    } else {
        completed = RunInParallel(request, enginePrefs, host, cancel, jobs, failures);
    }
    IgnoreFurtherInterrupts();
    host.finish();

    const bool stopped = InterruptRequested() || host.stopSeen();
    int status = kExitCompleted;
    if (!completed && stopped)
        status = kExitStopped;
    else if (!completed || host.errorPosted())
        status = kExitError;

    const std::vector<std::string> written = outputs.writtenFiles();
    std::vector<std::string> regions, warnings;
    RegionClosingLines(written, regions, warnings);
    if (!request.host.quiet) {
        for (const std::string& line : warnings) terminal.err << line << '\n';
        for (const std::string& path : written) terminal.out << "Wrote " << path << '\n';
        for (const std::string& line : regions) terminal.out << line << '\n';
        for (const std::string& line : GlobalTestsClosingLines(written))
            terminal.out << line << '\n';
        terminal.out << std::flush;
        if (status == kExitCompleted)
            terminal.err << "Calculations complete!\n";
        else if (status == kExitStopped)
            terminal.err << "korvale: the run was stopped.\n";
        else
            terminal.err << "korvale: the run ended after an error.\n";
    }
    if (!failures.empty()) {
        // Said even in a quiet run: which datasets have no reports, and why.
        terminal.err << "korvale: " << failures.size() << " of " << request.datasets.size()
                     << (request.datasets.size() == 1 ? " dataset" : " datasets") << " failed:\n";
        for (const Calculator::DatasetFailure& f : failures)
            terminal.err << "  " << f.path << ": " << f.reason << '\n';
    }
    return status;
}

}  // namespace korvale
