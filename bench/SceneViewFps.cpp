// Frames per second of the results window's 3-D view, for generated datasets
// of 5000 and 32767 crystals in a prism, while the view turns continuously.
// Needs a display: run it under Xvfb with software rendering, e.g.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/korvale_scene_fps
// Prints one line per size; with --screenshot FILE it also saves the view of
// the first size. Frames are counted for a few seconds after a warm-up.
// --dataset FILE.Int measures a real dataset instead, and also the time to
// read it and build its region (the convex hull when it states no bounds).
// --camera-distance D puts the camera D scene units (the scene is 100 wide)
// from the centre instead, to see and time the crystals drawn as squares
// when near.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QVector3D>
#include <cstdio>
#include <random>

#include "shell/results/DatasetScene.h"
#include "shell/results/SceneView.h"

namespace {

korvale::DatasetScene GeneratedScene(int n) {
    korvale::DatasetScene s;
    s.datasetFound = true;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 10);
    std::lognormal_distribution<double> rad(std::log(0.08), 0.35);
    for (int i = 0; i < n; ++i) s.crystals.push_back({{pos(rng), pos(rng), pos(rng)}, rad(rng)});
    s.region = korvale::DatasetScene::Region::StatedPrism;
    s.regionOutline = korvale::PrismOutline({0, 0, 0}, {10, 10, 10});
    s.low = {0, 0, 0};
    s.high = {10, 10, 10};
    s.minRadius = 1e9;
    for (const auto& c : s.crystals) {
        s.minRadius = std::min(s.minRadius, c.r);
        s.maxRadius = std::max(s.maxRadius, c.r);
    }
    return s;
}

// Turns the view by a small angle after every frame and counts the frames
// rendered in `seconds` after a one-second warm-up.
double MeasureFps(korvale::SceneView& view, double seconds) {
    QQuickWidget* quick = view.quickWidget();
    QObject* origin = quick->rootObject()->property("sceneOrigin").value<QObject*>();
    int frames = 0;
    double angle = 0;
    QObject::connect(quick->quickWindow(), &QQuickWindow::afterRendering, &view, [&] {
        ++frames;
        angle += 0.5;
        QTimer::singleShot(0, &view, [&] {
            origin->setProperty("eulerRotation", QVector3D(-20, float(angle), 0));
        });
    });
    origin->setProperty("eulerRotation", QVector3D(-20, 0, 0));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    frames = 0;
    clock.restart();
    while (clock.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double fps = frames / (clock.elapsed() / 1000.0);
    QObject::disconnect(quick->quickWindow(), &QQuickWindow::afterRendering, &view, nullptr);
    return fps;
}

}  // namespace

int main(int argc, char** argv) {
    korvale::SceneView::PrepareGraphics();
    QApplication app(argc, argv);
    QString shot;
    QList<int> sizes{5000, 32767};
    QString dataset;
    double cameraDistance = 0;
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--screenshot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--dataset") && i + 1 < argc)
            dataset = QString::fromLocal8Bit(argv[++i]);
        else if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--camera-distance") &&
                 i + 1 < argc)
            cameraDistance = QString::fromLocal8Bit(argv[++i]).toDouble();
        else if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--sizes") && i + 1 < argc) {
            sizes.clear();
            for (const QString& s : QString::fromLocal8Bit(argv[++i]).split(','))
                sizes << s.toInt();
        }
    }
    std::printf("3-D view, %s, 1024x768 window\n",
                qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE") == QLatin1String("1")
                    ? "software rendering (LIBGL_ALWAYS_SOFTWARE=1)"
                    : "default rendering");
    if (!dataset.isEmpty()) {
        QElapsedTimer load;
        load.start();
        const korvale::DatasetScene scene = korvale::LoadDatasetScene(
            dataset.toStdString(), "", dataset.toStdString() + ".no-export");
        std::printf("%s: %zu crystals, %s, read and region built in %lld ms\n", qPrintable(dataset),
                    scene.crystals.size(), korvale::RegionDescription(scene.region),
                    static_cast<long long>(load.elapsed()));
        for (const std::string& n : scene.notes) std::printf("  note: %s\n", n.c_str());
        korvale::SceneView view;
        view.resize(1024, 768);
        view.setScene(scene);
        view.show();
        if (!view.quickWidget() || !view.quickWidget()->rootObject()) return 1;
        std::printf("%6zu crystals: %6.1f frames per second\n", scene.crystals.size(),
                    MeasureFps(view, 4.0));
        if (!shot.isEmpty()) view.quickWidget()->grabFramebuffer().save(shot);
        return 0;
    }
    bool first = true;
    for (int n : sizes) {
        korvale::SceneView view;
        view.resize(1024, 768);
        QElapsedTimer build;
        build.start();
        view.setScene(GeneratedScene(n));
        view.show();
        if (!view.quickWidget() || !view.quickWidget()->rootObject()) {
            std::printf("the 3-D scene could not be created\n");
            return 1;
        }
        const long long setupMs = build.elapsed();
        if (cameraDistance > 0)
            view.quickWidget()->rootObject()->setProperty("cameraDistance", cameraDistance);
        const double fps = MeasureFps(view, 4.0);
        std::printf("%6d crystals: %6.1f frames per second (scene set up in %lld ms)\n", n, fps,
                    setupMs);
        std::fflush(stdout);
        if (first && !shot.isEmpty()) view.quickWidget()->grabFramebuffer().save(shot);
        first = false;
    }
    return 0;
}
