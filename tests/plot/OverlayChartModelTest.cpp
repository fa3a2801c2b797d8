/*
 * Checks charts that lay the same curve of several results files over each other. The first
 * dataset that has the curve fills the chart's own fields, the following ones become extras, and
 * those without correlation functions are named in leftOut. Documents makes its datasets from the
 * bytes of one file, giving them different paths and changing some fields after parsing. The last
 * test takes such a chart on to Qt and reads its legend.
 */
#include <gtest/gtest.h>

#include <QChart>
#include <QLegendMarker>
#include <memory>
#include <stdexcept>

#include "io/ResultsReader.h"
#include "plot/CurveChartView.h"
#include "plot/OverlayChartModel.h"
#include "plot/PlotTestSupport.h"
#include "support/TempDir.h"

namespace korvale::plot {
namespace {

using korvale::testing::Flatten;
using korvale::testing::SmallResultsPath;
using korvale::testing::TempDir;

// The hand-made results twice (the same dataset name from two folders), a
// shave step of another dataset, and a file without correlation functions.
std::vector<ResultsData> Documents() {
    const std::string bytes = TempDir::read(SmallResultsPath());
    std::vector<ResultsData> docs;
    docs.push_back(ParseResults(bytes, "a/small.Korvale"));
    docs.push_back(ParseResults(bytes, "b/small.Korvale"));
    ResultsData step = ParseResults(bytes, "c/rock_shave_2.Korvale");
    step.dataset = "rock.Int";
    // Starts at 1 because column 0 holds the distances. Doubling values and limits sets this
    // dataset apart from the others; a missing value stays NaN, so the gaps remain.
    for (std::size_t c = 1; c < step.correlation.table.columns.size(); ++c)
        for (double& v : step.correlation.table.columns[c]) v *= 2;
    docs.push_back(step);
    ResultsData bare = ParseResults(bytes, "d/bare.Korvale");
    bare.dataset = "bare.Int";
    // Clearing the flag is enough: the parsed columns are still there but must not be drawn.
    bare.hasCorrelation = false;
    docs.push_back(bare);
    return docs;
}

TEST(OverlayChart, EachDatasetHasItsCurveAndBandUnderItsName) {
    const std::vector<ResultsData> docs = Documents();
    // The path is added only where two datasets share a name.
    EXPECT_EQ(DatasetLabels(docs), (std::vector<std::string>{
                                       "small.Int (a/small.Korvale)", "small.Int (b/small.Korvale)",
                                       "rock.Int, shave step 2", "bare.Int"}));
    for (std::size_t curve = 0; curve < kResultsCurveCount; ++curve) {
        SCOPED_TRACE(kResultsCurveNames[curve]);
        const OverlayChart o = MakeOverlayChart(docs, curve);
        const CurveChart& c = o.chart;
        EXPECT_EQ(c.title, std::string(kResultsCurveNames[curve]) + " of 3 datasets");
        EXPECT_EQ(o.leftOut, (std::vector<std::string>{"bare.Int: no correlation functions"}));
        ASSERT_EQ(c.extras.size(), 2u);
        EXPECT_EQ(c.observedLabel, "small.Int (a/small.Korvale)");
        EXPECT_EQ(c.extras[1].label, "rock.Int, shave step 2");
        EXPECT_EQ(c.bandLabel, "small.Int (a/small.Korvale) 90% envelope");
        EXPECT_EQ(c.extras[1].bandLabel, "rock.Int, shave step 2 90% envelope");
        // Each dataset's own curve and band, as its single chart has them.
        const CurveChart own = MakeCurveChart(docs[2], curve);
        // docs[0] is the chart itself, so docs[2] is found in extras[1].
        const auto a = Flatten(c.extras[1].observed), b = Flatten(own.observed);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].y, b[i].y);
        ASSERT_EQ(c.extras[1].band.size(), own.band.size());
        for (std::size_t s = 0; s < own.band.size(); ++s)
            EXPECT_EQ(c.extras[1].band[s].upper, own.band[s].upper);
        // The ranges hold the doubled curve too.
        for (const auto& p : b) EXPECT_LE(p.y, c.yMax);
        EXPECT_EQ(c.reference, PoissonValue(curve));
    }
    // Indexes start at 0, so the count itself is the first one out of range.
    EXPECT_THROW(MakeOverlayChart(docs, kResultsCurveCount), std::invalid_argument);
}

TEST(OverlayChart, TheLegendNamesTheDatasets) {
    // Qt needs its application object before the first chart is made.
    korvale::testing::EnsureApplication();
    const OverlayChart o = MakeOverlayChart(Documents(), 2);
    std::unique_ptr<QChart> chart(CreateQChart(o.chart));
    QStringList shown;
    // (Markers read as hidden until the chart is drawn; these segments are
    // one each.)
    for (QLegendMarker* m : chart->legend()->markers()) shown << m->label();
    for (const char* name :
         {"small.Int (a/small.Korvale)", "small.Int (b/small.Korvale)", "rock.Int, shave step 2"}) {
        // Exactly one marker each: a second one would repeat a name, none would leave a dataset
        // unnamed.
        EXPECT_EQ(shown.count(QString::fromUtf8(name)), 1) << name;
        EXPECT_EQ(shown.count(QString::fromUtf8(name) + " 90% envelope"), 1) << name;
    }
    // Curve 2 is PCF, whose reference is 1. The datasets share this line, so it appears once.
    EXPECT_EQ(shown.count(QStringLiteral("Poisson (1)")), 1);
}

}  // namespace
}  // namespace korvale::plot
