#include "cli/RunCommand.h"

#include <optional>

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/OutputWatch.h"
#include "engine/Calculator.h"
#include "engine/Errors.h"
#include "engine/SettingsTable.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

// Checks one override; `where` says where it came from, for the message.
void CheckOverride(const std::string& key, const std::string& text, const std::string& where) {
    const SettingInfo* info = FindSetting(key);
    if (!info) throw UsageError("unknown setting \"" + key + "\"" + where);
    PrefStruct scratch;
    if (!SetPrefField(scratch, *info, text))
        throw UsageError("setting " + key + ": cannot read the value \"" + text + "\"" + where);
}

}  // namespace

std::map<std::string, std::string> CollectOverrides(const std::string& settingsFile,
                                                    const std::vector<std::string>& sets) {
    std::map<std::string, std::string> overrides;
    if (!settingsFile.empty()) {
        SettingsStore file(settingsFile);
        std::string problem;
        if (!file.sync(&problem)) throw UsageError("--settings: " + problem);
        for (const std::string& key : file.storedKeys()) {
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
        overrides = CollectOverrides(request.settingsFile, request.sets);
    } catch (const UsageError& e) {
        terminal.err << "korvale run: " << e.what() << '\n';
        return kExitUsage;
    }

    PrefStruct prefs;
    {
        SettingsStore store;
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

    ClearInterrupt();
    TerminalHost host(request.host, prefs, terminal, [] { return InterruptRequested(); });
    std::vector<std::string> watchedFolders;
    if (prefs.verbose) watchedFolders.push_back(host.logFolder());
    OutputWatch outputs(request.datasets, watchedFolders);

    InstallInterruptHandler();
    bool completed = false;
    try {
        Calculator calc(nullptr, &host, &prefs);
        calc.straightforward = request.referenceAlgorithms;
        completed = calc.runAnalysis(request.datasets, request.holes);
    } catch (...) {
        // Whatever the engine did not anticipate ends the run with one alert.
        host.postError(kUnidentifiedErrorText, "Korvale Error", {}, -1, -1);
        completed = false;
    }
    RestoreInterruptHandler();
    host.finish();

    const bool stopped = InterruptRequested() || host.stopSeen();
    int status = kExitCompleted;
    if (!completed && stopped)
        status = kExitStopped;
    else if (!completed || host.errorPosted())
        status = kExitError;

    if (!request.host.quiet) {
        for (const std::string& path : outputs.writtenFiles())
            terminal.out << "Wrote " << path << '\n';
        terminal.out << std::flush;
        if (status == kExitCompleted)
            terminal.err << "Calculations complete!\n";
        else if (status == kExitStopped)
            terminal.err << "korvale: the run was stopped.\n";
        else
            terminal.err << "korvale: the run ended after an error.\n";
    }
    return status;
}

}  // namespace korvale
