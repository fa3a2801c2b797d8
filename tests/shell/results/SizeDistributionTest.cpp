// The Size distribution tab: the radius histogram, the curves of the
// size-distribution files found beside a dataset (the log-density file as
// ln population density against size), and the tab built from them.
#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>
#include <cmath>
#include <limits>

#include "io/SizeDistributionFiles.h"
#include "shell/results/SizeDistributionData.h"
#include "shell/results/SizeDistributionTab.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::TempDir;

TEST(RadiusHistogram, BinsFromZeroToTheLargestRadius) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> radii;
        std::size_t bins;
        int ignored;
        std::vector<std::pair<int, int>> counts;  // (bin, count) that must hold
    };
    const Case cases[] = {
        {{}, 0, 0, {}},
        {{-1, 0, nan}, 0, 3, {}},
        // Fewer than 100 radii: 10 bins of max / 10; the largest in the last bin.
        {{1, 0.05, 0.55, 0.55, -2}, 10, 1, {{0, 1}, {5, 2}, {9, 1}}},
        // 400 radii: 20 bins.
        {std::vector<double>(400, 0.3), 20, 0, {{19, 400}}},
        // Very many: at most 60 bins.
        {std::vector<double>(10000, 2.0), 60, 0, {{59, 10000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radii.size());
        const RadiusHistogram h = HistogramOfRadii(c.radii);
        EXPECT_EQ(h.counts.size(), c.bins);
        EXPECT_EQ(h.ignored, c.ignored);
        for (auto [bin, count] : c.counts) EXPECT_EQ(h.counts.at(bin), count) << "bin " << bin;
        int total = 0;
        for (int n : h.counts) total += n;
        EXPECT_EQ(total + c.ignored, int(c.radii.size()));
    }
}

SizeDistributionContents Table(short kind, std::vector<std::vector<double>> columns) {
    SizeDistributionContents f;
    f.kind = kind;
    f.columns = std::move(columns);
    return f;
}

TEST(SizeDistributionCurves, LogDensityAgainstSizeWithEmptyBinsLeftOut) {
    // Bins at i / n; ln(n) written as 0 where there were no crystals.
    const auto log = Table(kLogCSDKind, {{0, 0.25, 0.5, 0.75}, {1.5, 0, -0.5, 2.25}});
    const SizeDistributionCurve cm = CurveOf(log, 2.0);
    ASSERT_EQ(cm.series.size(), 2u);                      // the empty bin splits the curve
    EXPECT_EQ(cm.series[0].x, (std::vector<double>{0}));  // radii in cm
    EXPECT_EQ(cm.series[1].x, (std::vector<double>{1.0, 1.5}));
    EXPECT_EQ(cm.series[1].y, (std::vector<double>{-0.5, 2.25}));
    EXPECT_NE(cm.xTitle.find("(cm)"), std::string::npos);
    EXPECT_NE(cm.yTitle.find("ln(n)"), std::string::npos);
    // Without the largest radius the axis stays relative.
    const SizeDistributionCurve rel = CurveOf(log, 0);
    EXPECT_EQ(rel.series[1].x, (std::vector<double>{0.5, 0.75}));
    EXPECT_EQ(rel.xTitle.find("(cm)"), std::string::npos);

    // Cumulative files give two curves; not-a-number rows are left out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto mean = Table(kMeanCSDKind, {{0, 0.5}, {25, nan}, {25, nan}});
    const SizeDistributionCurve m = CurveOf(mean, 1);
    ASSERT_EQ(m.series.size(), 2u);
    EXPECT_EQ(m.series[0].x.size(), 1u);
    EXPECT_EQ(m.series[1].y, std::vector<double>{25});
}

TEST(SizeDistributionCurves, FilesBesideTheDatasetInKindOrder) {
    TempDir dir;
    const std::string dataset = dir.write("run7.Int", "");
    dir.write("run7.RegCSD",
              "Korvale v1Regular CSD (CSD4)\nd\nNumber of positive crystals:\t2\nRegular size "
              "distribution data, delta L = 0.100 cm\nbin\tpercent\n   0.00000\t  50.00000\n"
              "   0.04000\t  50.00000");
    dir.write("run7.LogCSD",
              "Korvale v1Log CSD (CSD3)\nd\nN\nT\nbin\tpercent\n   0.00000\t   "
              "1.00000\n   0.50000\t   2.00000");
    dir.write("run7.MaxCSD", "not a size distribution");
    std::vector<std::string> problems;
    const auto curves = CurvesBesideDataset(dataset, 0.08, problems);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].kind, kLogCSDKind);
    EXPECT_EQ(curves[1].kind, kRegCSDKind);
    EXPECT_DOUBLE_EQ(curves[0].series[0].x[1], 0.04);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("run7.MaxCSD"), std::string::npos);

    SizeDistributionTab tab;
    tab.show({0.01, 0.02, 0.08}, QStringLiteral("the dataset file"), curves, {});
    QChart* hist = tab.histogramChart();
    ASSERT_EQ(hist->series().size(), 1);
    auto* area = qobject_cast<QAreaSeries*>(hist->series()[0]);
    ASSERT_NE(area, nullptr);
    // Two points per bin (a stepped outline), 10 bins.
    EXPECT_EQ(area->upperSeries()->count(), 20);
    EXPECT_TRUE(hist->title().contains(QStringLiteral("3 crystals")));
    // Save Histogram as CSV: one row per bin, the counts adding up to the radii.
    const QStringList rows = tab.histogramCsv().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows[0], QStringLiteral("radius from (cm),radius to (cm),crystals"));
    EXPECT_EQ(rows[1], QStringLiteral("0,0.008,0"));
    EXPECT_EQ(rows[2], QStringLiteral("0.008,0.016,1"));
    EXPECT_EQ(rows[10], QStringLiteral("0.072,0.08,1"));
    ASSERT_EQ(tab.curveViews().size(), 2u);
    QChart* logChart = tab.curveViews()[0]->chart();
    auto* line = qobject_cast<QLineSeries*>(logChart->series()[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->count(), 2);
    EXPECT_DOUBLE_EQ(line->at(1).x(), 0.04);
    auto axes = logChart->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_TRUE(static_cast<QValueAxis*>(axes[0])->titleText().contains(QStringLiteral("ln(n)")));

    // Nothing beside the dataset: the tab says how to get the files.
    tab.show({}, QStringLiteral("the dataset file"), {}, {});
    EXPECT_EQ(tab.histogramCsv().count(QLatin1Char('\n')), 1);  // the headings alone
    EXPECT_TRUE(tab.curveViews().empty());
    EXPECT_TRUE(tab.notesLabel()->text().contains(QStringLiteral(".LogCSD")));
    EXPECT_TRUE(tab.notesLabel()->text().contains(QStringLiteral("No radii")));
}

}  // namespace
}  // namespace korvale
