// The global tests on the chart models: the p-values join the title of the
// chart whose first estimate was tested, the global envelope becomes a band
// of its own, split at missing values, and widens the ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "plot/GlobalTestsOverlay.h"

namespace korvale::plot {
namespace {

GlobalTestRow Row(const char* curve, const char* test, double p) {
    GlobalTestRow row;
    row.curve = curve;
    row.test = test;
    row.pValue = p;
    row.distances = 3;
    return row;
}

TEST(GlobalTestsOverlay, TitlesAndBandsOfTheTestedCurves) {
    GlobalTestsReport report;
    report.rows = {Row("L", kErlTestName, 0.01), Row("L", kMadTestName, 0.2),
                   Row("L", kDclfTestName, 0.03), Row("G_rs", kErlTestName, 0.5)};
    report.bands = {{"L", {0.1, 0.2, 0.3}, {-1, NAN, -3}, {1, 2, 30}}};
    CurveChart l, g, pcf;
    l.name = "L";
    l.observedLabel = "observed";
    l.title = "a.Int: L (9 simulations)";
    g.name = "G";
    g.observedLabel = "G_rs";
    g.title = "a.Int: G";
    pcf.name = "PCF";
    pcf.title = "a.Int: PCF";
    std::vector<CurveChart> charts = {l, g, pcf};
    AddGlobalTests(charts, report);
    EXPECT_EQ(charts[0].title,
              "a.Int: L (9 simulations) - global tests: ERL p = 0.01, DCLF p = 0.03");
    EXPECT_EQ(charts[1].title, "a.Int: G - global tests: ERL p = 0.5");
    EXPECT_EQ(charts[2].title, "a.Int: PCF");
    ASSERT_EQ(charts[0].globalBand.size(), 2u);  // split at the missing value
    EXPECT_EQ(charts[0].globalBandLabel, "95% global envelope (ERL)");
    EXPECT_GE(charts[0].yMax, 30);
    EXPECT_TRUE(charts[1].globalBand.empty());
    std::vector<CurveChart> untouched = {l};
    AddGlobalTests(untouched, std::nullopt);
    EXPECT_EQ(untouched[0].title, l.title);
}

}  // namespace
}  // namespace korvale::plot
