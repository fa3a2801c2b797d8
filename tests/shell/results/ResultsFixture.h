#pragma once
#include <filesystem>
#include <string>

#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale::testing {

// Real results files, made by the engine from the bundled examples in a
// folder of their own: a few envelope simulations, the crystal table and
// every size-distribution file.
struct ResultsFixture {
    TempDir dir;
    PrefStruct prefs = DefaultPrefs();
    bool distanceFunctions = false;  // also write NAME.GFJ

    ResultsFixture() {
        prefs.numEnvelopeRuns = 9;
        prefs.outputCrystals = true;
        prefs.includeMeanCSD = prefs.includeMaxCSD = prefs.includeLogCSD = prefs.includeRegCSD =
            true;
    }
    // Analyses examples/<name>.Int (with a holes file when one is given) and
    // answers the results file's path.
    std::string analyse(const std::string& name, const std::string& holes = "") {
        const std::string dataset = dir.file(name + ".Int");
        if (!std::filesystem::exists(dataset))
            std::filesystem::copy_file(std::string(KORVALE_EXAMPLES_DIR) + "/" + name + ".Int",
                                       dataset);
        RecordingHost host;
        host.prefs = &prefs;
        host.logDir = dir.path().string();
        Calculator calc(&host, &prefs);
        calc.distanceFunctions = distanceFunctions;
        if (!calc.runAnalysis({dataset}, holes)) return {};
        return dir.file(name + ".Korvale");
    }
};

}  // namespace korvale::testing
