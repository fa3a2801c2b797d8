// The global tests in the results window: the Statistics tab opens with a
// plain sentence per curve family, the Curves tab draws each curve's global
// envelope and puts its p-values in the title, and a dataset with too few
// crystals says why there is nothing to show.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <fstream>

#include "ResultsFixture.h"
#include "io/GlobalTestsReader.h"
#include "shell/results/CurvesTab.h"
#include "shell/results/GlobalTestSentences.h"
#include "shell/results/StatisticsTab.h"

namespace korvale {
namespace {

using testing::ResultsFixture;

// Checks the global tests at two levels. Hand-made GlobalTestRow values go through
// GlobalTestSentences to fix the exact wording; then the engine writes real results, which
// StatisticsTab and CurvesTab each load through show() before their labels and charts are read.
// The last test runs the same path on a four-crystal dataset written on the spot, where both tabs
// must explain themselves in a note.
GlobalTestRow Erl(const char* curve, double p, std::vector<BandExit> exits = {},
                  std::size_t distances = 12) {
    GlobalTestRow row;
    row.curve = curve;
    row.test = kErlTestName;
    // One argument fills both fields, so p-value and statistic are equal in these rows.
    row.pValue = row.statistic = p;
    row.distances = distances;
    row.exits = std::move(exits);
    return row;
}

TEST(GlobalTestSentences, SayWhichWayEachFamilyDeparts) {
    GlobalTestsReport report;
    // Six rows give five sentences: Lgd gets none of its own. The flag in an exit reads
    // differently by family: true means clustered for L but regular for F, and false means
    // clustered for F and smaller marks paired for MCF. An exit whose ends are equal, as in MCF's
    // 0.2 to 0.2, is worded as a single distance.
    report.rows = {Erl("L", 0.004, {{true, 0.1, 0.4}}),
                   Erl("Lgd", 0.5),
                   Erl("PCF", 0.52),
                   Erl("MCF", 0.01, {{false, 0.2, 0.2}}),
                   Erl("F_rs", 0.02, {{true, 0.05, 0.1}, {false, 0.3, 0.35}}),
                   Erl("J_rs", NAN, {}, 0)};
    // The order follows the rows, and the _rs suffix is dropped from the names. J has zero
    // distances, so its NAN p-value must not be printed; it is reported as not tested.
    const std::vector<std::string> expected = {
        "L: departs from randomness, p = 0.004 (ERL), clustered at 0.1\u20130.4 cm",
        "PCF: consistent with randomness, p = 0.52 (ERL)",
        "MCF: departs from randomness, p = 0.01 (ERL), smaller marks paired at 0.2 cm",
        "F: departs from randomness, p = 0.02 (ERL), regular at 0.05\u20130.1 cm, clustered at "
        "0.3\u20130.35 cm",
        "J: not tested (no distance where every curve is defined)"};
    EXPECT_EQ(GlobalTestSentences(report), expected);
}

TEST(GlobalTestsWindow, CurvesAndStatisticsShowTheTests) {
    ResultsFixture files;
    const std::string path = files.analyse("granite_prism");
    ASSERT_FALSE(path.empty());
    const ResultsData results = ReadResultsFile(path);

    StatisticsTab statistics;
    statistics.show(results);
    const QString text = statistics.globalTestsLabel()->text();
    // isHidden reads the label's own state, so the answer does not depend on the tab being on
    // screen.
    EXPECT_FALSE(statistics.globalTestsLabel()->isHidden());
    EXPECT_TRUE(text.startsWith(QStringLiteral("L: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nPCF: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(ERL)")));

    CurvesTab curves;
    curves.show(results);
    // The fixture leaves distanceFunctions off, so no .GFJ file is written and only the eight
    // basic curves have charts.
    ASSERT_EQ(curves.views().size(), 8u);
    const GlobalTestsReport report = ReadGlobalTests(files.dir.file("granite_prism.GlobalTests"));
    QChart* l = curves.views()[0]->chart();
    EXPECT_TRUE(l->title().contains(QStringLiteral("ERL p = ")));
    EXPECT_TRUE(l->title().contains(QStringLiteral("DCLF p = ")));
    // The global envelope's two lines, each segment once.
    int globalLines = 0;
    // The comparison adds 1 for each series with this name, so a line added twice would push the
    // count past two.
    for (QAbstractSeries* s : l->series())
        globalLines += s->name() == QStringLiteral("95% global envelope (ERL)");
    EXPECT_EQ(globalLines, 2);
    EXPECT_FALSE(curves.charts()[0].globalBand.empty());
    EXPECT_NE(report.band("L"), nullptr);
}

TEST(GlobalTestsWindow, TooFewCrystalsAreSaid) {
    ResultsFixture files;
    files.prefs.doQuadrat = files.prefs.doRandomPt = false;
    files.prefs.outputCrystals = false;
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before the engine reads it.
    std::ofstream(files.dir.file("sparse.Int"))
        << "sparse\nfour crystals\nNumber of crystals:\t4\nTotal volume:\t1000.00000\n"
           "Bounds:\t0.000\t0.000\t0.000\t10.000\t10.000\t10.000\n"
           "1\t0.50000\t0.50000\t0.50000\t0.01000\t0\t1\n"
           "2\t9.50000\t0.50000\t0.50000\t0.01000\t0\t2\n"
           "3\t0.50000\t9.50000\t9.00000\t0.01000\t0\t3\n"
           "4\t9.50000\t9.50000\t0.70000\t0.01000\t0\t4\n";
    // analyse() copies a bundled example only when the dataset is not in the folder yet, so the
    // file just written is the one analysed.
    const std::string path = files.analyse("sparse");
    ASSERT_FALSE(path.empty());
    const ResultsData results = ReadResultsFile(path);
    StatisticsTab statistics;
    statistics.show(results);
    EXPECT_TRUE(statistics.globalTestsLabel()->text().contains(QStringLiteral("too few crystals")))
        << statistics.globalTestsLabel()->text().toStdString();
    CurvesTab curves;
    curves.show(results);
    // The reason has to appear on the Curves tab as well, in a note that is not left hidden.
    EXPECT_FALSE(curves.noteLabel()->isHidden());
    EXPECT_TRUE(curves.noteLabel()->text().contains(QStringLiteral("too few crystals")));
}

}  // namespace
}  // namespace korvale
