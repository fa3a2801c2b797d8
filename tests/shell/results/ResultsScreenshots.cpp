// Pictures of the results window's tabs for the documentation. Runs only when
// KORVALE_SCREENSHOT_DIR names the folder that receives results-curves.png,
// results-distance-functions.png, results-statistics.png,
// results-size-distribution.png and results-3d.png;
// the 3-D tab needs a display (Xvfb with software OpenGL will do).
#include <gtest/gtest.h>

#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <string_view>

#include "OpenResults.h"
#include "ResultsFixture.h"
#include "shell/results/CurvesTab.h"
#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsWindow.h"
#include "shell/results/SceneView.h"
#include "shell/results/StatisticsTab.h"

namespace korvale {
namespace {

void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(ResultsScreenshots, EveryTab) {
    const QString folder = qEnvironmentVariable("KORVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "KORVALE_SCREENSHOT_DIR is not set";
    testing::ResultsFixture files;
    files.prefs.numEnvelopeRuns = 39;
    files.distanceFunctions = true;
    const QString granite = QString::fromStdString(files.analyse("granite_prism"));
    // Two holes in the basalt, drawn as rings in the 3-D view.
    const std::string holes =
        files.dir.write("basalt_holes.Int",
                        "Holes\nTwo vesicles\nNumber of crystals:\t2\nTotal volume:\t1.0\n"
                        "1\t1.2\t1.1\t1.0\t0.25\t0\t0\n2\t2.0\t1.4\t0.9\t0.2\t0\t0\n");
    const QString basalt = QString::fromStdString(files.analyse("basalt_hull", holes));
    ASSERT_FALSE(granite.isEmpty());
    testing::TempDir recent;
    ResultsOpener opener(QString::fromStdString(recent.file("recent.ini")));
    ResultsWindow* w = testing::OpenNow(opener, {granite, basalt});
    ASSERT_NE(w, nullptr);
    w->resize(1180, 980);
    const struct {
        int tab;
        int dataset;
        const char* name;
    } shots[] = {{ResultsWindow::kCurvesTab, 0, "results-curves.png"},
                 {ResultsWindow::kCurvesTab, 0, "results-distance-functions.png"},
                 {ResultsWindow::kStatisticsTab, 0, "results-statistics.png"},
                 {ResultsWindow::kSizeTab, 0, "results-size-distribution.png"},
                 {ResultsWindow::kSceneTab, 1, "results-3d.png"}};
    for (const auto& s : shots) {
        w->showDataset(s.dataset);
        w->tabs()->setCurrentIndex(s.tab);
        if (s.tab == ResultsWindow::kStatisticsTab) {
            // The statistics judged against their envelopes.
            QTableWidget* t = w->statisticsTab()->table();
            for (int r = 0; r < t->rowCount(); ++r)
                if (t->item(r, 0)->text() == QLatin1String("Ordering index"))
                    t->scrollToItem(t->item(r, 0), QAbstractItemView::PositionAtCenter);
        }
        if (std::string_view(s.name) == "results-distance-functions.png") {
            // G, F and J, after the eight curves.
            const auto& views = w->curvesTab()->views();
            ASSERT_EQ(views.size(), 11u);
            QScrollArea* scroll = w->curvesTab()->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            scroll->ensureWidgetVisible(views.back()->parentWidget(), 0, 0);
        }
        Settle(400);
        QPixmap picture = w->grab();
        if (s.tab == ResultsWindow::kSceneTab) {
            ASSERT_NE(w->sceneView(), nullptr);
            QQuickWidget* quick = w->sceneView()->quickWidget();
            ASSERT_NE(quick, nullptr) << "the 3-D tab needs a display with OpenGL";
            quick->quickWindow()->update();
            Settle(800);
            // The scene is drawn by OpenGL; a widget grab does not hold it.
            QPainter p(&picture);
            p.drawImage(quick->mapTo(w, QPoint(0, 0)), quick->grabFramebuffer());
        }
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(s.name);
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }
    w->close();
}

}  // namespace
}  // namespace korvale
