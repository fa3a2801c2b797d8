#pragma once
// A calculator on a recording host with default settings, and a region
// with crystals placed by hand, for the region and holes tests.
#include <memory>
#include <string>
#include <vector>

#include "ShapeFixtures.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "io/stringFile.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale::testing {

struct RegionFixture {
    PrefStruct prefs = DefaultPrefs();
    RecordingHost host;
    TempDir dir;
    std::unique_ptr<Calculator> calc;

    RegionFixture() {
        host.logDir = dir.path().string();
        calc = std::make_unique<Calculator>(&host, &prefs);
    }

    // A region without a shape yet, holding crystals at the given centres.
    std::unique_ptr<BoundingBox> Region(const std::vector<Point3DFloat>& centres) {
        auto region = std::make_unique<BoundingBox>();
        region->crystals = std::make_unique<CrystalArray>(16);
        FillCrystals(*region->crystals, centres);
        return region;
    }

    // Turns the run log on; Log() then returns what was written.
    void StartLog() {
        prefs.verbose = true;
        calc->OpenLog("region.Int", "_Log.txt");
    }
    std::string Log() { return TempDir::read(dir.file("region.Int_Log.txt")); }
};

}  // namespace korvale::testing
