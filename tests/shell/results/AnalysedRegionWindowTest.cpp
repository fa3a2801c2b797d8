// The results window states the region the run analysed above the
// statistics, with its warnings, and the 3-D view draws that region.
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "OpenResults.h"
#include "ResultsFixture.h"
#include "io/RegionFile.h"
#include "io/ResultsReader.h"
#include "shell/results/AnalysedRegion.h"
#include "shell/results/DatasetScene.h"
#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsWindow.h"
#include "shell/results/StatisticsTab.h"

namespace korvale {
namespace {

using testing::ResultsFixture;

// Analyses a bundled example with the engine, opens the results through ResultsOpener and compares
// the region label's wording, then deletes the .Region record and puts the same results through
// ReadAnalysedRegion and RegionNoteText directly. The scene test needs neither window nor files:
// it passes hand-made RegionStatement values to ShowAnalysedRegion and measures the outline
// segments it leaves in the DatasetScene.
TEST(ResultsWindowRegion, TheRegionAnalysedIsStatedAboveTheStatisticsWithItsWarning) {
    ResultsFixture files;
    // Only the region's text is checked here, so the fixture's nine simulations are turned off.
    files.prefs.numEnvelopeRuns = 0;
    const std::string results = files.analyse("basalt_hull");
    ASSERT_FALSE(results.empty());
    testing::TempDir recentDir;
    ResultsOpener opener(QString::fromStdString(recentDir.file("recent.ini")));
    ResultsWindow* w = testing::OpenNow(opener, {QString::fromStdString(results)});
    ASSERT_NE(w, nullptr);
    const QString text = w->statisticsTab()->regionLabel()->text();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Region analysed: rectangular prism 2.413 x 1.894 x "
                                       "1.532 cm (volume 7.001 cm³), fitted around")))
        << text.toStdString();
    // The share is hull volume over prism volume: 3.350 / 7.001 = 0.4785, stated as 48 %.
    EXPECT_TRUE(
        text.contains(QStringLiteral("\nWarning: the convex hull of the crystal centres "
                                     "(3.350 cm³) fills only 48 %")))
        << text.toStdString();
    w->close();

    // Without the record the label says so.
    std::filesystem::remove(files.dir.file("basalt_hull.Region"));
    const AnalysedRegion none = ReadAnalysedRegion(ReadResultsFile(results));
    EXPECT_FALSE(none.statement);
    EXPECT_TRUE(RegionNoteText(none).startsWith(
        QStringLiteral("No region record beside these results (basalt_hull.Region)")));
}

// The 3-D view draws the fitted prism or cylinder, not the stated bounds.
TEST(ResultsWindowRegion, TheSceneDrawsTheRegionAnalysed) {
    RegionStatement prism;
    prism.kind = "rectangular prism";
    prism.chosen = "fitted around the crystal centres (sampleShape=1, exscribedPrimitive=YES)";
    prism.centre = {1, 2, 3};
    prism.dimensions = {2, 4, 6};
    DatasetScene scene;
    // A stale outline to be replaced. It too has 12 edges and starts at x = 0, so of the checks on
    // the outline only the highest z tells them apart: 10 here, 6 for the fitted prism.
    scene.regionOutline = PrismOutline({0, 0, 0}, {10, 10, 10});
    ShowAnalysedRegion(scene, prism);
    ASSERT_EQ(scene.regionOutline.size(), 12u);
    double lowX = 1e9, highZ = -1e9;
    for (const OutlineSegment& s : scene.regionOutline) {
        lowX = std::min({lowX, s.a.x, s.b.x});
        highZ = std::max({highZ, s.a.z, s.b.z});
    }
    EXPECT_DOUBLE_EQ(lowX, 0);
    // Dimensions are full lengths about the centre: 3 + 6 / 2 = 6, and for x, 1 - 2 / 2 = 0.
    EXPECT_DOUBLE_EQ(highZ, 6);
    EXPECT_EQ(scene.regionCaption,
              "Region: the region analysed, a rectangular prism (fitted around the crystal centres "
              "(sampleShape=1, exscribedPrimitive=YES))");

    RegionStatement cylinder = prism;
    cylinder.kind = "cylinder";
    cylinder.dimensions = {0.5, 2, 0};
    ShowAnalysedRegion(scene, cylinder);
    double radius = 0;
    // Distance from the cylinder's axis at x = 1, y = 2. Prism edges left behind would show up, as
    // their corners lie sqrt(1 + 4) = 2.236 from it.
    for (const OutlineSegment& s : scene.regionOutline)
        radius = std::max(radius, std::hypot(s.a.x - 1, s.a.y - 2));
    EXPECT_NEAR(radius, 0.5, 1e-9);
}

}  // namespace
}  // namespace korvale
