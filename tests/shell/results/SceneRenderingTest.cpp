// The 3-D view actually draws: spheres in the colours of their radii and the
// region's wireframe. Needs a display with OpenGL (the offscreen platform has
// none), so it runs only on X, e.g. under Xvfb with software rendering; the
// results_window_render test does that where xvfb-run exists.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include "ResultsFixture.h"
#include "shell/results/ColourScale.h"
#include "shell/results/SceneView.h"

namespace korvale {
namespace {

bool WaitForFrame(QQuickWidget* quick, int frames, int timeoutMs = 10000) {
    int seen = 0;
    auto c = QObject::connect(quick->quickWindow(), &QQuickWindow::afterRendering, quick,
                              [&] { ++seen; });
    QElapsedTimer t;
    t.start();
    while (seen < frames && t.elapsed() < timeoutMs) {
        quick->quickWindow()->update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QObject::disconnect(c);
    return seen >= frames;
}

TEST(SceneRendering, SpheresAndWireframeAreDrawn) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display with OpenGL: run under xvfb-run with QT_QPA_PLATFORM=xcb "
                        "(platform here: "
                     << QGuiApplication::platformName().toStdString() << ")";
    DatasetScene scene;
    scene.datasetFound = true;
    // One big sphere in the middle of a cube, two small ones in its corners.
    scene.crystals = {{{5, 5, 5}, 2.0}, {{1, 1, 1}, 0.5}, {{9, 9, 9}, 0.5}};
    scene.regionOutline = PrismOutline({0, 0, 0}, {10, 10, 10});
    scene.region = DatasetScene::Region::StatedPrism;
    scene.low = {0, 0, 0};
    scene.high = {10, 10, 10};
    scene.minRadius = 0.5;
    scene.maxRadius = 2.0;
    SceneView view;
    view.resize(400, 400);
    view.setScene(scene);
    view.show();
    ASSERT_NE(view.quickWidget(), nullptr);
    ASSERT_NE(view.quickWidget()->rootObject(), nullptr);
    ASSERT_TRUE(WaitForFrame(view.quickWidget(), 3));
    const QImage image = view.quickWidget()->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    // The big sphere covers the centre in a shade of the largest radius'
    // colour (yellow: red and green well above blue).
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_GT(centre.red(), centre.blue() + 40) << centre.name().toStdString();
    EXPECT_GT(centre.green(), centre.blue() + 40) << centre.name().toStdString();
    // Light wireframe pixels exist away from the spheres.
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() > 180 && c.blue() > 180) ++light;
        }
    EXPECT_GT(light, 200);

    // The mouse turns (left drag), pans (right drag) and zooms (wheel).
    QQuickWidget* quick = view.quickWidget();
    QObject* origin = quick->rootObject()->property("sceneOrigin").value<QObject*>();
    ASSERT_NE(origin, nullptr);
    const QVector3D turnedBefore = origin->property("eulerRotation").value<QVector3D>();
    auto drag = [&](Qt::MouseButton button) {
        QPoint p(200, 200);
        QTest::mousePress(quick, button, Qt::NoModifier, p);
        for (int i = 0; i < 12; ++i) {
            p += QPoint(8, 3);
            QMouseEvent move(QEvent::MouseMove, p, quick->mapToGlobal(p), Qt::NoButton, button,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(quick, &move);
            WaitForFrame(quick, 1, 500);
        }
        QTest::mouseRelease(quick, button, Qt::NoModifier, p);
    };
    drag(Qt::LeftButton);
    EXPECT_NE(origin->property("eulerRotation").value<QVector3D>(), turnedBefore);
    const QVector3D placeBefore = origin->property("position").value<QVector3D>();
    drag(Qt::RightButton);
    EXPECT_NE(origin->property("position").value<QVector3D>(), placeBefore);
    QObject* camera = origin->findChildren<QObject*>().value(0);
    const double distance = quick->rootObject()->property("cameraDistance").toDouble();
    QWheelEvent wheel(QPointF(200, 200), quick->mapToGlobal(QPointF(200, 200)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(quick, &wheel);
    WaitForFrame(quick, 1, 500);
    ASSERT_NE(camera, nullptr);
    EXPECT_LT(camera->property("z").toDouble(), distance);  // wheel up comes closer

    // Reset View: turned as at the start, nothing panned, the first distance.
    QQuickItem* reset = quick->rootObject()->findChild<QQuickItem*>(QStringLiteral("resetView"));
    ASSERT_NE(reset, nullptr);
    const QPoint at = reset->mapToScene(QPointF(reset->width() / 2, reset->height() / 2)).toPoint();
    QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, at);
    WaitForFrame(quick, 1, 500);
    EXPECT_EQ(origin->property("eulerRotation").value<QVector3D>(), turnedBefore);
    EXPECT_EQ(origin->property("position").value<QVector3D>(), QVector3D(0, 0, 0));
    EXPECT_NEAR(camera->property("z").toDouble(), distance, 1e-4 * distance);
    // The axes are the scale: 2 cm each in a 10 cm cube.
    EXPECT_EQ(quick->rootObject()->property("axesLabel").toString(),
              QStringLiteral("axes x (red), y (green), z (blue): 2 cm each"));
}

}  // namespace
}  // namespace korvale
