// Time to open a results file in the results window and draw it: reading the
// file, building the Curves, Statistics and Size distribution tabs, and
// painting each of them once (the 3-D tab is drawn only when looked at; see
// korvale_scene_fps for it). Runs on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bench/korvale_results_open FILE.Korvale...
// Prints the median and the slowest of ten openings per file.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvale_results_open FILE.Korvale...\n");
        return 2;
    }
    QTemporaryDir recent;
    korvale::ResultsOpener opener(recent.filePath(QStringLiteral("recent.ini")));
    opener.setAlert([](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
    for (int a = 1; a < argc; ++a) {
        const QString path = QString::fromLocal8Bit(argv[a]);
        std::vector<double> ms;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer t;
            t.start();
            korvale::ResultsWindow* w = opener.open({path});
            if (!w) return 1;
            for (int tab = korvale::ResultsWindow::kCurvesTab;
                 tab <= korvale::ResultsWindow::kSizeTab; ++tab) {
                w->tabs()->setCurrentIndex(tab);
                (void)w->grab();  // lays out and paints every chart of the tab
            }
            ms.push_back(t.nsecsElapsed() / 1e6);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s: open and draw all charts, median %.0f ms, slowest %.0f ms (10 runs)\n",
                    argv[a], ms[ms.size() / 2], ms.back());
    }
    return 0;
}
