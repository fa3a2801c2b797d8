#pragma once
#include <memory>
#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "stats/Stats.h"
#include "support/RecordingHost.h"

namespace korvale::testing {

// A calculator on a recording host with the default settings, and a region
// that is an axis-aligned box from `low` to `high` holding the given crystals.
struct BoxSample {
    RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    Calculator calc{&host, &prefs};
    BoundingBox region;
    Stats stats{true};

    BoxSample(const Point3DFloat& low, const Point3DFloat& high) {
        region.become<RectPrism>();
        region.center = NumberedPt((low + high) / 2, -1);
        region.SetDimensions(high - low);
        region.crystals = std::make_unique<CrystalArray>(16);
        stats.xMin = low.x;
        stats.yMin = low.y;
        stats.zMin = low.z;
        stats.xMax = high.x;
        stats.yMax = high.y;
        stats.zMax = high.z;
        const Point3DFloat d = high - low;
        stats.totalVolume = d.x * d.y * d.z;
        calc.ReseedGenerators();
    }

    void Add(const Point3DFloat& c, double r) {
        Crystal xl;
        xl.center = c;
        xl.r = r;
        region.crystals->PushXl(xl);
    }

    std::vector<Crystal>& xls() { return region.crystals->xls; }
};

}  // namespace korvale::testing
