#pragma once
#include <string>
#include <vector>

#include "core/PrefStruct.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale::testing {

// The whole driver on datasets in a temporary folder: the default settings
// (tests change what they look at), a recording host whose run log and
// settings texts are this folder's and these settings.
struct DriverRun {
    PrefStruct prefs = DefaultPrefs();
    RecordingHost host;
    TempDir dir;

    DriverRun() {
        host.logDir = dir.path().string();
        host.prefs = &prefs;
    }
    // Only the driver's own behaviour in view: no statistics, no envelopes.
    void DriverOnly() {
        prefs.numEnvelopeRuns = 0;
        prefs.doQuadrat = prefs.doRandomPt = prefs.doLMcfPcf = prefs.doOthers = false;
    }
    bool Analyse(const std::vector<std::string>& paths) {
        Calculator calc(&host, &prefs);
        return calc.runAnalysis(paths, "");
    }
    // The results file the driver writes beside a dataset.
    static std::string Results(const std::string& datasetPath) {
        return TempDir::read(datasetPath.substr(0, datasetPath.rfind('.')) + ".Korvale");
    }
};

}  // namespace korvale::testing
