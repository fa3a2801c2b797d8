#pragma once
#include <QWidget>

#include "shell/results/DatasetScene.h"

class QLabel;
class QQuickWidget;

namespace korvale {

class CrystalInstancing;
class LineGeometry;

// The 3-D view of a dataset scene: a Qt Quick 3D scene in a QQuickWidget,
// with the notes of the scene (a missing dataset, a region that could not be
// drawn) above it. Without a dataset only the notes are shown, and no
// graphics context is asked for.
class SceneView : public QWidget {
    Q_OBJECT
  public:
    explicit SceneView(QWidget* parent = nullptr);

    void setScene(const DatasetScene& scene);

    // Registers the scene's QML types; once per process, before the first view.
    static void RegisterTypes();
    // The surface format Qt Quick 3D wants (depth buffer and multisampling
    // off); to be set as the default before the application object exists.
    static void PrepareGraphics();

    QQuickWidget* quickWidget() const { return quick_; }
    QLabel* notesLabel() const { return notes_; }

  private:
    void cannotDraw(const QString& why);
    QLabel* notes_ = nullptr;
    QQuickWidget* quick_ = nullptr;
};

}  // namespace korvale
