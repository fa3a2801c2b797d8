// Time to open a results file in the results window and draw it: reading the
// file, building the Curves, Statistics and Size distribution tabs, and
// painting each of them once. The 3-D tab is drawn only when looked at; with
// --with-3d it is looked at too (the dataset read, its instance table built
// and one frame rendered), which needs OpenGL: run that under Xvfb, e.g.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24"
//       build/bench/korvale_results_open --with-3d FILE.Korvale...
// Without it the offscreen platform will do:
//   QT_QPA_PLATFORM=offscreen build/bench/korvale_results_open FILE.Korvale...
// Prints the median and the slowest of the openings per file (ten, or
// --runs N).
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsWindow.h"
#include "shell/results/SceneView.h"

namespace {

// Shows the 3-D tab and waits for its first frame; false when the view
// could not be made within a minute.
bool DrawSceneTab(korvale::ResultsWindow* w) {
    w->tabs()->setCurrentIndex(korvale::ResultsWindow::kSceneTab);
    QElapsedTimer t;
    t.start();
    while (!(w->sceneView() && w->sceneView()->quickWidget()) && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!w->sceneView() || !w->sceneView()->quickWidget()) {
        if (w->sceneView())
            std::fprintf(stderr, "%s\n", qPrintable(w->sceneView()->notesLabel()->text()));
        return false;
    }
    // The quick widget renders on a timer after it was made: count its first frame.
    bool drawn = false;
    const auto c = QObject::connect(w->sceneView()->quickWidget()->quickWindow(),
                                    &QQuickWindow::afterRendering, [&] { drawn = true; });
    while (!drawn && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    return drawn;
}

}  // namespace

int main(int argc, char** argv) {
    korvale::SceneView::PrepareGraphics();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    bool withScene = false;
    int runs = 10;
    QStringList files;
    for (int a = 1; a < argc; ++a) {
        const QString arg = QString::fromLocal8Bit(argv[a]);
        if (arg == QLatin1String("--with-3d"))
            withScene = true;
        else if (arg == QLatin1String("--runs") && a + 1 < argc)
            runs = std::max(1, QString::fromLocal8Bit(argv[++a]).toInt());
        else
            files << arg;
    }
    if (files.isEmpty()) {
        std::fprintf(stderr,
                     "usage: korvale_results_open [--with-3d] [--runs N] FILE.Korvale...\n");
        return 2;
    }
    QTemporaryDir recent;
    korvale::ResultsOpener opener(recent.filePath(QStringLiteral("recent.ini")));
    opener.setAlert([](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
    for (const QString& path : files) {
        std::vector<double> ms, chartMs;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            t.start();
            // The files are read in the background; `opened` brings the window.
            korvale::ResultsWindow* w = nullptr;
            bool answered = false;
            const auto c = QObject::connect(&opener, &korvale::ResultsOpener::opened,
                                            [&](korvale::ResultsWindow* win) {
                                                w = win;
                                                answered = true;
                                            });
            opener.open({path});
            while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QObject::disconnect(c);
            if (!w) return 1;
            for (int tab = korvale::ResultsWindow::kCurvesTab;
                 tab <= korvale::ResultsWindow::kSizeTab; ++tab) {
                w->tabs()->setCurrentIndex(tab);
                (void)w->grab();  // lays out and paints every chart of the tab
            }
            chartMs.push_back(t.nsecsElapsed() / 1e6);
            if (withScene && !DrawSceneTab(w)) {
                std::fprintf(stderr, "%s: the 3-D view was not drawn\n", qPrintable(path));
                return 1;
            }
            ms.push_back(t.nsecsElapsed() / 1e6);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(chartMs.begin(), chartMs.end());
        std::printf("%s: open and draw all charts%s, median %.0f ms, slowest %.0f ms (%d runs)\n",
                    qPrintable(path), withScene ? " and the 3-D view" : "", ms[ms.size() / 2],
                    ms.back(), runs);
        if (withScene)
            std::printf("  of which the charts: median %.0f ms, slowest %.0f ms\n",
                        chartMs[chartMs.size() / 2], chartMs.back());
    }
    return 0;
}
