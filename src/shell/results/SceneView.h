#pragma once
#include <QVector4D>
#include <QWidget>
#include <optional>
#include <vector>

#include "shell/results/ColourScale.h"
#include "shell/results/DatasetScene.h"
#include "shell/results/SceneFrame.h"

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
  private slots:
    // Gives the square pass the crystals that may be too wide for sprites
    // from where the camera is now.
    void updateLargeCrystals();

  private:
    QLabel* notes_ = nullptr;
    QQuickWidget* quick_ = nullptr;
    // The crystals shown, and their centres and radii in scene units.
    std::vector<DatasetSpheres::Sphere> crystals_;
    std::vector<QVector4D> mapped_;
    SceneFrame frame_;
    std::optional<ColourScale> colours_;
    std::vector<int> large_;  // the crystals now in the square pass
    bool cameraWatched_ = false;
};

}  // namespace korvale
