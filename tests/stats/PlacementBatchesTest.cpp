// Large simulations placed in batches on several threads: the same
// arrangement, failure counts and generator state as the tries one by one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "stats/RandomSimulation.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

struct PlacementCase {
    const char* name;
    double side;     // of the cube, cm
    double largest;  // radius, cm; the others down to 0.3 of it
    bool criteria;   // the observability criteria apply
    bool spacing;    // the diffusion rule's spacing factor
    bool engulfed;   // a fixed crystal engulfs every place: no arrangement
};

// One placement from the run's seed on `threads` threads: the crystals,
// the generator's state after it, the log and whether it failed.
struct Placed {
    std::vector<Crystal> crystals;
    std::uint64_t state = 0;
    std::string log;
    bool failed = false;
};

Placed Place(const PlacementCase& c, unsigned threads) {
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    prefs.observabilityFilter = c.criteria;
    prefs.makeDCEnv = c.spacing;
    prefs.verbose = true;
    Calculator calc(&host, &prefs);
    calc.ReseedGenerators();
    RunContext& ctx = calc.context;
    ctx.threads = threads;
    Placed placed;
    ctx.reporter.OpenLog([&](const std::string& text) { placed.log += text; });

    auto region = std::make_unique<BoundingBox>();
    region->become<RectPrism>();
    region->center = Point3DFloat(c.side / 2, c.side / 2, c.side / 2);
    region->as<RectPrism>().dimensions = Point3DFloat(c.side, c.side, c.side);
    region->crystals = std::make_unique<CrystalArray>(0);
    region->crystals->growthType = 1;

    const std::size_t n = kBatchedPlacementCrystals + 500;
    std::vector<double> radii;
    if (c.engulfed) radii.push_back(4 * c.side);
    for (std::size_t i = radii.size(); i < n; ++i)
        radii.push_back(c.largest * (1 - 0.7 * static_cast<double>(i) / static_cast<double>(n)));
    std::vector<FixedCrystal> fixed;
    if (c.engulfed) fixed.push_back({0, Point3DFloat(c.side / 2, c.side / 2, c.side / 2)});
    try {
        MakeRandomSimulation(ctx, PlacementOptionsFrom(ctx.prefs), *region, radii, true, 0.2,
                             nullptr, 0.8, fixed);
    } catch (const SimulationErr&) {
        placed.failed = true;
    }
    placed.crystals = region->crystals->xls;
    placed.state = ctx.rng.State();
    return placed;
}

class BatchedPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BatchedPlacement, MatchesTheTriesOneByOne) {
    const PlacementCase& c = GetParam();
    const Placed one = Place(c, 1);
    const Placed batched = Place(c, 4);
    EXPECT_EQ(batched.failed, c.engulfed);
    EXPECT_EQ(batched.failed, one.failed);
    EXPECT_EQ(batched.state, one.state);
    EXPECT_EQ(batched.log, one.log);
    ASSERT_EQ(batched.crystals.size(), one.crystals.size());
    for (std::size_t i = 0; i < one.crystals.size(); ++i) {
        EXPECT_EQ(batched.crystals[i].center.x, one.crystals[i].center.x) << i;
        EXPECT_EQ(batched.crystals[i].center.y, one.crystals[i].center.y) << i;
        EXPECT_EQ(batched.crystals[i].center.z, one.crystals[i].center.z) << i;
        EXPECT_EQ(batched.crystals[i].r, one.crystals[i].r) << i;
    }
    if (!c.engulfed) {
        EXPECT_NE(one.log.find("Failed to place"), std::string::npos);
    }
}

// Dense enough that many tries are refused (a few per cent of the volume is
// crystal), by each rule of the placement test.
INSTANTIATE_TEST_SUITE_P(
    Rules, BatchedPlacement,
    ::testing::Values(PlacementCase{"criteria", 18, 0.45, true, false, false},
                      PlacementCase{"engulfmentOnly", 18, 0.45, false, false, false},
                      PlacementCase{"spacingRule", 18, 0.45, true, true, false},
                      PlacementCase{"noRoom", 12, 0.1, true, false, true}),
    [](const ::testing::TestParamInfo<PlacementCase>& p) { return p.param.name; });

}  // namespace
}  // namespace korvale
