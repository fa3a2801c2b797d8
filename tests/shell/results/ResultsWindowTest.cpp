// The results window under the offscreen platform: its four tabs filled from
// a real results file, a batch with its list of datasets, a dataset that is
// not beside its results, and every way of opening results.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "OpenResults.h"
#include "ResultsFixture.h"
#include "io/DistanceFunctionsReader.h"
#include "io/ResultsReader.h"
#include "plot/ChartExport.h"
#include "shell/results/CurvesTab.h"
#include "shell/results/OverlayTab.h"
#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsWindow.h"
#include "shell/results/SceneView.h"
#include "shell/results/SizeDistributionTab.h"
#include "shell/results/StatisticsTab.h"

namespace korvale {
namespace {

using testing::ResultsFixture;

class ResultsWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        files = new ResultsFixture;
        granite = QString::fromStdString(files->analyse("granite_prism"));
        basalt = QString::fromStdString(files->analyse("basalt_hull"));
    }
    static void TearDownTestSuite() { delete files; }
    void SetUp() override {
        ASSERT_FALSE(granite.isEmpty());
        ASSERT_FALSE(basalt.isEmpty());
        opener =
            std::make_unique<ResultsOpener>(QString::fromStdString(recentDir.file("recent.ini")));
        opener->setAlert([this](const QString& m) { alerts << m; });
    }

    static ResultsFixture* files;
    static QString granite, basalt;
    testing::TempDir recentDir;
    std::unique_ptr<ResultsOpener> opener;
    QStringList alerts;
};
ResultsFixture* ResultsWindowTest::files = nullptr;
QString ResultsWindowTest::granite, ResultsWindowTest::basalt;

TEST_F(ResultsWindowTest, EveryTabIsFilledFromTheResultsFile) {
    // The file is read off the main thread: open() returns before the window.
    opener->open({granite});
    EXPECT_TRUE(opener->windows().empty());
    ResultsWindow* w = testing::WaitForResultsWindow(*opener, [] { return true; });
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("granite_prism.Korvale")));
    const ResultsData data = ReadResultsFile(granite.toStdString());

    ASSERT_EQ(w->tabs()->count(), 4);
    EXPECT_EQ(w->tabs()->tabText(0), QStringLiteral("Curves"));
    EXPECT_EQ(w->tabs()->tabText(1), QStringLiteral("Statistics"));
    EXPECT_EQ(w->tabs()->tabText(2), QStringLiteral("Size distribution"));
    EXPECT_EQ(w->tabs()->tabText(3), QStringLiteral("3-D"));
    EXPECT_FALSE(w->datasetChooser()->isVisible());  // one dataset: no list

    // Curves: the eight curves, each in its own chart with the observed
    // curve, the band and the reference line among its series.
    ASSERT_EQ(w->curvesTab()->views().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        QChart* chart = w->curvesTab()->views()[i]->chart();
        EXPECT_TRUE(chart->title().contains(QString::fromLatin1(kResultsCurveNames[i]))) << i;
        EXPECT_GE(chart->series().size(), 3) << i;
    }
    // The run wrote no distance functions: a note says how to get them.
    QLabel* gfjNote = w->curvesTab()->distanceNoteLabel();
    EXPECT_FALSE(gfjNote->isHidden());
    EXPECT_TRUE(gfjNote->text().contains(QStringLiteral("(granite_prism.GFJ)")))
        << gfjNote->text().toStdString();
    EXPECT_TRUE(gfjNote->text().contains(QStringLiteral("--distance-functions")));

    // Statistics: one row per single-scale line, the verdicts coloured.
    QTableWidget* t = w->statisticsTab()->table();
    ASSERT_EQ(t->rowCount(), int(data.singleScale.size()));
    int judged = 0;
    for (int r = 0; r < t->rowCount(); ++r) {
        // The file's label with its unit, whichever statistic it is.
        const QTableWidgetItem* label = t->item(r, StatisticsTab::kStatistic);
        EXPECT_TRUE(label->text().startsWith(QString::fromStdString(data.singleScale[r].label)))
            << label->text().toStdString();
        EXPECT_TRUE(label->text().endsWith(QLatin1Char(')'))) << label->text().toStdString();
        EXPECT_FALSE(label->toolTip().isEmpty()) << label->text().toStdString();
        const QString verdict = t->item(r, StatisticsTab::kVerdict)->text();
        if (verdict.isEmpty()) continue;
        ++judged;
        const auto place =
            verdict.startsWith(QLatin1String("below"))   ? StatisticVerdict::Place::Below
            : verdict.startsWith(QLatin1String("above")) ? StatisticVerdict::Place::Above
                                                         : StatisticVerdict::Place::Inside;
        EXPECT_EQ(t->item(r, StatisticsTab::kVerdict)->background().color(),
                  StatisticsTab::ColourOf(place));
    }
    EXPECT_GE(judged, 8);  // every enveloped line of a run with simulations
    EXPECT_EQ(w->statisticsTab()->decileTable()->rowCount(), 9);
    EXPECT_TRUE(w->statisticsTab()->summaryLabel()->text().contains(QStringLiteral("9 random")));

    // Size distribution: the crystal table's radii and all five files.
    ASSERT_TRUE(testing::WaitForSizeTab(w));
    EXPECT_TRUE(w->sizeTab()->histogramChart()->title().contains(
        QStringLiteral("%1 crystals").arg(data.crystals.rowCount())));
    EXPECT_EQ(w->sizeTab()->curveViews().size(), 5u);

    // 3-D: the model of the dataset beside the results (no rendering here).
    EXPECT_EQ(w->sceneView(), nullptr);  // nothing is built until the tab is shown
    const DatasetScene& s = w->scene();
    EXPECT_TRUE(s.datasetFound);
    EXPECT_EQ(s.crystals.size(), 400u);
    EXPECT_EQ(s.region, DatasetScene::Region::StatedPrism);
    EXPECT_TRUE(s.notes.empty());
    w->close();
}

TEST_F(ResultsWindowTest, TheSceneTabLoadsInTheBackground) {
    ResultsWindow* w = testing::OpenNow(*opener, {basalt});
    ASSERT_NE(w, nullptr);
    w->tabs()->setCurrentIndex(ResultsWindow::kSceneTab);
    // The view appears once the hull is built, without blocking the window.
    QElapsedTimer t;
    t.start();
    while (!w->sceneView() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(w->sceneView(), nullptr);
    EXPECT_EQ(w->scene().region, DatasetScene::Region::ConvexHull);
    w->close();
}

TEST_F(ResultsWindowTest, ABatchListsItsDatasets) {
    const QString graniteDataset = QString::fromStdString(files->dir.file("granite_prism.Int"));
    const QString basaltDataset = QString::fromStdString(files->dir.file("basalt_hull.Int"));
    ResultsWindow* w = testing::OpenAfterRunNow(
        *opener,
        {graniteDataset, basaltDataset, QString::fromStdString(files->dir.file("never_run.Int"))});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->datasetChooser()->count(), 2);
    EXPECT_TRUE(w->datasetChooser()->isVisible());
    EXPECT_EQ(w->datasetChooser()->itemText(1), QStringLiteral("basalt_hull.Int"));
    w->datasetChooser()->setCurrentIndex(1);
    EXPECT_EQ(w->currentDataset(), 1);
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("basalt_hull")));
    // The basalt states no bounds: the region is the hull of its centres.
    EXPECT_EQ(w->scene().region, DatasetScene::Region::ConvexHull);
    EXPECT_EQ(w->scene().crystals.size(), 300u);
    w->close();
}

// Several results files opened at once (File > Open Results with several
// files, or a drop of several) share one window, whose Overlay tab draws one
// curve of every dataset, each with its band, named in the legend.
TEST_F(ResultsWindowTest, SeveralResultsOverlayACurve) {
    EXPECT_EQ(testing::OpenNow(*opener, {granite})->overlayTab(), nullptr);  // one file: no overlay

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(granite), QUrl::fromLocalFile(basalt)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(opener->windows().front(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The dropped files are read off the main thread; the window follows.
    testing::WaitForResultsWindow(
        *opener, [&] { return QCoreApplication::sendEvent(opener->windows().front(), &drop); });
    ASSERT_EQ(opener->windows().size(), 2u) << alerts.join("\n").toStdString();
    ResultsWindow* w = opener->windows().back();
    EXPECT_EQ(w->resultsPaths(), (QStringList{granite, basalt}));
    OverlayTab* overlay = w->overlayTab();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(w->tabs()->tabText(ResultsWindow::kOverlayTab), QStringLiteral("Overlay"));
    EXPECT_EQ(w->tabs()->widget(ResultsWindow::kOverlayTab), overlay);

    for (const char* curve : {"L", "PCF", "MCF3gd"}) {
        SCOPED_TRACE(curve);
        overlay->curveChooser()->setCurrentText(QString::fromUtf8(curve));
        QChart* chart = overlay->view()->chart();
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->title(), QString::fromUtf8(curve) + " of 2 datasets");
        QStringList names;
        for (QAbstractSeries* series : chart->series()) names << series->name();
        for (const char* dataset : {"granite_prism.Int", "basalt_hull.Int"}) {
            EXPECT_TRUE(names.contains(QString::fromUtf8(dataset))) << dataset;
            EXPECT_TRUE(names.contains(QString::fromUtf8(dataset) + " 96% envelope")) << dataset;
        }
        EXPECT_FALSE(overlay->noteLabel()->isVisibleTo(overlay));
    }
    const std::string out = recentDir.file("overlay.svg");
    overlay->exportChart(QString::fromStdString(out));
    EXPECT_NE(testing::TempDir::read(out).find("basalt_hull.Int"), std::string::npos);
    for (ResultsWindow* open : opener->windows()) open->close();
}

TEST_F(ResultsWindowTest, ResultsWithoutTheirDatasetSaySo) {
    testing::TempDir elsewhere;
    const std::string moved = elsewhere.file("granite_prism.Korvale");
    std::filesystem::copy_file(granite.toStdString(), moved);
    ResultsWindow* w = testing::OpenNow(*opener, {QString::fromStdString(moved)});
    ASSERT_NE(w, nullptr);
    const DatasetScene& s = w->scene();
    EXPECT_FALSE(s.datasetFound);
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_NE(s.notes[0].find(elsewhere.file("granite_prism.Int")), std::string::npos);
    // The radii still come from the results file's own crystal table.
    ASSERT_TRUE(testing::WaitForSizeTab(w));
    EXPECT_TRUE(w->sizeTab()->histogramChart()->title().contains(QStringLiteral("crystal table")));
    EXPECT_TRUE(w->sizeTab()->curveViews().empty());
    w->close();
}

TEST_F(ResultsWindowTest, TheRunsHolesFileIsFoundWhereverItLies) {
    // A run with a holes file kept in another folder: the results name it
    // without its folder, so only the run knows where it is.
    testing::TempDir holesDir;
    const std::string holes = holesDir.write("vesicles.Int",
                                             "t\nholes\nNumber of crystals:\t1\nTotal volume:\t1\n"
                                             "1\t1.5\t1.2\t1.0\t0.2\t0\t0\n");
    ResultsFixture run;
    const QString results = QString::fromStdString(run.analyse("basalt_hull", holes));
    ASSERT_FALSE(results.isEmpty());
    ResultsWindow* w = testing::OpenNow(*opener, {results}, QString::fromStdString(holes));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->scene().holes.size(), 1u);
    EXPECT_TRUE(w->scene().notes.empty());
    w->close();
    // Opened later without that knowledge, the holes are looked for beside
    // the results, and their absence is noted.
    ResultsWindow* later = testing::OpenNow(*opener, {results});
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->scene().holes.empty());
    ASSERT_EQ(later->scene().notes.size(), 1u);
    EXPECT_NE(later->scene().notes[0].find("vesicles.Int"), std::string::npos);
    later->close();
}

TEST_F(ResultsWindowTest, ShaveStepsAreListedAndTheirViewSaysWhatItShows) {
    ResultsFixture shave;
    shave.prefs.numEnvelopeRuns = 3;
    shave.prefs.doShave = true;
    shave.prefs.sampleShape = 1;
    shave.analyse("granite_prism");  // each step writes <name>_shave_<k>.Korvale
    ASSERT_TRUE(std::filesystem::exists(shave.dir.file("granite_prism_shave_1.Korvale")));
    ResultsWindow* w = testing::OpenNow(
        *opener, {QString::fromStdString(shave.dir.file("granite_prism_shave_0.Korvale")),
                  QString::fromStdString(shave.dir.file("granite_prism_shave_1.Korvale"))});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->datasetChooser()->count(), 2);
    EXPECT_EQ(w->datasetChooser()->itemText(1), QStringLiteral("granite_prism.Int, shave step 1"));
    w->datasetChooser()->setCurrentIndex(1);
    w->tabs()->setCurrentIndex(ResultsWindow::kSceneTab);
    QElapsedTimer t;
    t.start();
    while (!w->sceneView() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(w->sceneView(), nullptr);
    EXPECT_TRUE(w->sceneView()->notesLabel()->text().contains(QStringLiteral("Shave step 1")));
    w->close();
}

TEST_F(ResultsWindowTest, UnreadableFilesAreNamedInOneAlert) {
    testing::TempDir dir;
    const std::string bad = dir.write("bad.Korvale", "run7.Int\nKorvale v1.0\n");
    EXPECT_EQ(testing::OpenNow(*opener, {QString::fromStdString(bad),
                                         QString::fromStdString(dir.file("gone.Korvale"))}),
              nullptr);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QString::fromStdString(bad))) << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("gone.Korvale")));
    EXPECT_TRUE(opener->windows().empty());
    EXPECT_TRUE(opener->recentFiles().isEmpty());
    // Good and bad together: the good one opens, the bad one is named.
    alerts.clear();
    ResultsWindow* w = testing::OpenNow(*opener, {QString::fromStdString(bad), granite});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->datasetChooser()->count(), 1);
    EXPECT_EQ(alerts.size(), 1);
    w->close();
}

TEST_F(ResultsWindowTest, RecentFilesMenusDropsAndQuit) {
    for (const QString& p : {granite, basalt, granite}) testing::OpenNow(*opener, {p})->close();
    EXPECT_EQ(opener->recentFiles(), (QStringList{granite, basalt}));  // newest first, once each

    ResultsWindow* w = testing::OpenNow(*opener, {basalt});
    QMenu* file = w->menuBar()->findChildren<QMenu*>().value(0);
    ASSERT_NE(file, nullptr);
    QStringList texts;
    for (QAction* a : file->actions()) texts << a->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Open Results\u2026")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Open Recent Results")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Quit")));
    QMenu recent;
    opener->fillRecentMenu(&recent);
    ASSERT_GE(recent.actions().size(), 2);
    EXPECT_EQ(recent.actions()[0]->text(), QStringLiteral("basalt_hull.Korvale"));
    testing::WaitForResultsWindow(*opener, [&] {
        recent.actions()[1]->trigger();  // granite, from the menu
        return true;
    });
    EXPECT_EQ(opener->windows().size(), 2u);

    // A drop of a results file on a results window opens it; other files pass.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(granite)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    testing::WaitForResultsWindow(*opener, [&] { return QCoreApplication::sendEvent(w, &drop); });
    EXPECT_EQ(opener->windows().size(), 3u);
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/run7.Int"))});
    QDragEnterEvent refuse(QPoint(5, 5), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    refuse.ignore();
    QCoreApplication::sendEvent(w, &refuse);
    EXPECT_FALSE(refuse.isAccepted());

    QSignalSpy quit(opener.get(), &ResultsOpener::quitRequested);
    for (QAction* a : file->actions())
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("Quit")) a->trigger();
    EXPECT_EQ(quit.count(), 1);
    // Closing a window forgets it.
    for (ResultsWindow* open : opener->windows()) open->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opener->windows().empty());
}

TEST_F(ResultsWindowTest, AChartIsExportedInEachFormat) {
    ResultsWindow* w = testing::OpenNow(*opener, {granite});
    ASSERT_NE(w, nullptr);
    testing::TempDir out;
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = {{"pcf.png", "\x89PNG"}, {"pcf.svg", "<?xml"}, {"pcf.pdf", "%PDF"}};
    for (const auto& c : cases) {
        const QString path = QString::fromStdString(out.file(c.name));
        w->curvesTab()->exportChart(2, path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(f.read(16).contains(c.magic)) << c.name;
    }
    // All eight in one picture: a grid of panels.
    const QString all = QString::fromStdString(out.file("all.png"));
    w->curvesTab()->exportAll(all);
    const QImage picture(all);
    ASSERT_FALSE(picture.isNull());
    const QSize grid = plot::PanelGrid(8);
    EXPECT_EQ(picture.size(), QSize(grid.width() * CurvesTab::kPanelWidth,
                                    grid.height() * CurvesTab::kPanelHeight));
    w->close();
}

// With the .GFJ file beside the results, G, F and J follow the eight curves,
// each exportable; a broken one is named in the note instead.
TEST(ResultsWindowDistanceFunctions, FollowTheCurvesWhenTheFileIsThere) {
    ResultsFixture files;
    files.distanceFunctions = true;
    const std::string results = files.analyse("granite_prism");
    ASSERT_FALSE(results.empty());
    const std::string gfj = files.dir.file("granite_prism.GFJ");
    ASSERT_TRUE(std::filesystem::exists(gfj));
    testing::TempDir recentDir;
    ResultsOpener opener(QString::fromStdString(recentDir.file("recent.ini")));
    ResultsWindow* w = testing::OpenNow(opener, {QString::fromStdString(results)});
    ASSERT_NE(w, nullptr);
    CurvesTab* tab = w->curvesTab();
    EXPECT_TRUE(tab->distanceNoteLabel()->isHidden());
    ASSERT_EQ(tab->views().size(), 11u);
    const char* names[] = {"G", "F", "J"};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        QChart* chart = tab->views()[8 + k]->chart();
        // The title ends with the global tests of the chart's first estimate.
        EXPECT_TRUE(chart->title().startsWith(
            QStringLiteral("granite_prism.Int: %1 (9 simulations) - global tests: ERL p = ")
                .arg(names[k])))
            << chart->title().toStdString();
        // Bands, the reference and the estimates: two of each for G and F.
        EXPECT_GE(chart->series().size(), k < 2 ? 5 : 3);
        const auto axes = chart->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_EQ(axes[0]->titleText(), QStringLiteral("r (cm)"));
    }
    testing::TempDir out;
    const QString f = QString::fromStdString(out.file("f.png"));
    tab->exportChart(9, f);
    EXPECT_EQ(QImage(f).size(), QSize(CurvesTab::kExportWidth, CurvesTab::kExportHeight));
    const QString all = QString::fromStdString(out.file("all.png"));
    tab->exportAll(all);
    const QSize grid = plot::PanelGrid(11);
    EXPECT_EQ(QImage(all).size(), QSize(grid.width() * CurvesTab::kPanelWidth,
                                        grid.height() * CurvesTab::kPanelHeight));

    // Save … as CSV: the tables behind the charts, headings as the files write them.
    const ResultsData data = ReadResultsFile(results);
    const std::optional<DistanceFunctions> d = ReadDistanceFunctionsBeside(data, nullptr);
    ASSERT_TRUE(d.has_value());
    const struct {
        const char* button;
        QString csv;
        const ResultsTable& table;
    } saved[] = {{"saveCurvesCsv", tab->correlationCsv(), data.correlation.table},
                 {"saveDistanceCsv", tab->distanceFunctionsCsv(), d->table}};
    for (const auto& s : saved) {
        SCOPED_TRACE(s.button);
        EXPECT_TRUE(tab->findChild<QToolButton*>(QString::fromLatin1(s.button))->isEnabled());
        const QStringList lines = s.csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), int(s.table.rowCount()) + 1);
        EXPECT_EQ(lines[0].split(QLatin1Char(',')).size(), int(s.table.headings.size()));
        EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(s.table.headings[0]) + ","));
        const QStringList last = lines.back().split(QLatin1Char(','));
        ASSERT_EQ(last.size(), int(s.table.headings.size()));
        for (std::size_t c = 0; c < s.table.headings.size(); ++c) {
            const double v = s.table.columns[c].back();
            if (std::isfinite(v))
                EXPECT_NEAR(last[int(c)].toDouble(), v, 1e-9 * (1 + std::abs(v)));
            else
                EXPECT_EQ(last[int(c)], QStringLiteral("NA"));
        }
    }
    EXPECT_TRUE(tab->correlationCsv().startsWith(QStringLiteral("hDistance(cm),L value,")));

    std::ofstream(gfj, std::ios::binary) << "# Dataset:\tgranite_prism.Int\nr\tG_rs\n0\tzero\n";
    tab->show(ReadResultsFile(results));
    EXPECT_EQ(tab->views().size(), 8u);
    EXPECT_TRUE(tab->distanceFunctionsCsv().isEmpty());
    EXPECT_FALSE(tab->findChild<QToolButton*>(QStringLiteral("saveDistanceCsv"))->isEnabled());
    EXPECT_FALSE(tab->distanceNoteLabel()->isHidden());
    EXPECT_TRUE(tab->distanceNoteLabel()->text().contains(
        QString::fromStdString(gfj + ": line 3: column \"G_rs\" is not a number")))
        << tab->distanceNoteLabel()->text().toStdString();
    w->close();
}

}  // namespace
}  // namespace korvale
