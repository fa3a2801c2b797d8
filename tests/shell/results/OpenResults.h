#pragma once
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsWindow.h"

namespace korvale::testing {

// Runs `ask` (which opens results, read off the main thread) and serves the
// main thread's events until the opener says the window is up; the window,
// or null when none could be read (or nothing opened within 20 s).
template <typename Ask>
ResultsWindow* WaitForResultsWindow(ResultsOpener& opener, Ask ask) {
    ResultsWindow* window = nullptr;
    bool done = false;
    QEventLoop loop;
    const QMetaObject::Connection c =
        QObject::connect(&opener, &ResultsOpener::opened, &loop, [&](ResultsWindow* w) {
            window = w;
            done = true;
            loop.quit();
        });
    if (ask()) {
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        if (!done) loop.exec();
    }
    QObject::disconnect(c);
    return window;
}

// Serves the main thread's events until the window's size-distribution tab
// has its files (read off the main thread); false after 20 s.
inline bool WaitForSizeTab(const ResultsWindow* window) {
    QElapsedTimer clock;
    clock.start();
    while (window->sizeTabLoading() && clock.elapsed() < 20000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !window->sizeTabLoading();
}

inline ResultsWindow* OpenNow(ResultsOpener& opener, const QStringList& paths,
                              const QString& holes = QString()) {
    return WaitForResultsWindow(opener, [&] {
        opener.open(paths, holes);
        return true;
    });
}

inline ResultsWindow* OpenAfterRunNow(ResultsOpener& opener, const QStringList& datasets) {
    return WaitForResultsWindow(opener, [&] { return opener.openAfterRun(datasets); });
}

}  // namespace korvale::testing
