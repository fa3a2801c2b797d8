// The convex-hull example analysed with the hull itself as the region (its
// point tests, edge corrections and guard volumes all Monte Carlo over the
// facets): the results file must be byte for byte the one the facet loops
// wrote before the hull's tests were answered through a classification grid
// and drawn on several threads (tests/data/golden/basalt_hull_as_hull.Korvale,
// written by that engine), on one thread and on several.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

std::string HullReport(unsigned threads) {
    TempDir dir;
    std::filesystem::copy_file(std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int",
                               dir.file("basalt_hull.Int"));
    PrefStruct prefs = DefaultPrefs();
    prefs.sampleShape = 0;
    prefs.numEnvelopeRuns = 2;
    RecordingHost host;
    host.prefs = &prefs;
    host.logDir = dir.path().string();
    Calculator calc(&host, &prefs);
    calc.threads = threads;
    // The report of the null model that placed every crystal at random.
    calc.context.keepBoundaryCrystals = false;
    EXPECT_TRUE(calc.runAnalysis({dir.file("basalt_hull.Int")}, ""));
    return TempDir::read(dir.file("basalt_hull.Korvale"));
}

TEST(HullExampleReport, IsByteForByteTheFacetLoopsReport) {
    const std::string golden =
        TempDir::read(std::string(KORVALE_TEST_DATA) + "/golden/basalt_hull_as_hull.Korvale");
    ASSERT_FALSE(golden.empty());
    for (const unsigned threads : {1u, 4u}) {
        const std::string report = HullReport(threads);
        EXPECT_TRUE(report == golden) << "threads " << threads;
    }
}

}  // namespace
}  // namespace korvale
