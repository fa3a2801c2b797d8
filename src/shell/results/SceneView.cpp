/*
 * Hosts a Qt Quick 3D scene in a widget and feeds it from a DatasetScene. setScene() creates the
 * QML view on first need, then hands spheres, lines and labels to objects it finds through
 * properties of the QML root, so those names must agree with CrystalScene.qml. The crystal sprites
 * get every crystal, while a second table gets only those LargeOnScreen() picks for the current
 * camera. That choice is made again whenever the camera or the view's height changes, from the
 * crystals, frame and colours kept by the last setScene().
 */
#include "shell/results/SceneView.h"

#include <QLabel>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "shell/results/CrystalInstancing.h"
#include "shell/results/CrystalSprites.h"
#include "shell/results/LargeOnScreen.h"
#include "shell/results/SceneAxes.h"
#include "shell/results/SceneGeometry.h"

// Outside the namespace on purpose: Q_INIT_RESOURCE declares a function and does not work inside
// one.
static void InitSceneResources() { Q_INIT_RESOURCE(korvale_results_qml); }

namespace korvale {

void SceneView::RegisterTypes() {
    // The types belong to the whole process, so later views must not register them again.
    static bool done = false;
    if (done) return;
    done = true;
    InitSceneResources();
    qmlRegisterType<CrystalInstancing>("Korvale.Scene", 1, 0, "CrystalInstancing");
    qmlRegisterType<LineGeometry>("Korvale.Scene", 1, 0, "LineGeometry");
    qmlRegisterType<BillboardQuad>("Korvale.Scene", 1, 0, "BillboardQuad");
    qmlRegisterType<CrystalSprites>("Korvale.Scene", 1, 0, "CrystalSprites");
}

void SceneView::PrepareGraphics() {
    // Starts from the current default, so its other settings survive. Only surfaces created
    // afterwards use the new one, so this has to run before the first view exists.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
}

SceneView::SceneView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    notes_ = new QLabel(this);
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_->setContentsMargins(8, 6, 8, 6);
    notes_->setVisible(false);
    layout->addWidget(notes_);
}

void SceneView::cannotDraw(const QString& why) {
    // Added below the scene's own notes, which stay readable.
    QString text = notes_->text();
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text +=
        tr("The 3-D view cannot be drawn here (it needs OpenGL and the Qt Quick 3D modules): %1")
            .arg(why);
    notes_->setText(text);
    notes_->show();
    if (quick_) quick_->hide();
}

void SceneView::setScene(const DatasetScene& scene) {
    QStringList lines;
    for (const std::string& n : scene.notes) lines << QString::fromStdString(n);
    notes_->setText(lines.join(QLatin1Char('\n')));
    notes_->setVisible(!lines.isEmpty());
    if (!scene.datasetFound) {
        if (quick_) quick_->hide();
        layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        return;
    }
    if (!quick_) {
        RegisterTypes();
        quick_ = new QQuickWidget(this);
        quick_->setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick_->setMinimumSize(320, 240);
        // Without OpenGL, or without the Qt Quick 3D modules, say why instead
        // of showing an empty tab.
        connect(
            quick_, &QQuickWidget::sceneGraphError, this,
            [this](QQuickWindow::SceneGraphError, const QString& message) { cannotDraw(message); });
        quick_->setSource(QUrl(QStringLiteral("qrc:/korvale/results/CrystalScene.qml")));
        layout()->addWidget(quick_);
        // A qrc source is loaded at once, so QML errors are known here; graphics errors come later
        // through the signal above.
        if (quick_->status() == QQuickWidget::Error) {
            QStringList errors;
            for (const QQmlError& e : quick_->errors()) errors << e.toString();
            cannotDraw(errors.join(QLatin1Char('\n')));
        }
    }
    QQuickItem* root = quick_->rootObject();
    // The QML did not load, and cannotDraw() has already given the reason.
    if (!root) return;
    const SceneFrame frame = SceneFrame::Around(scene.low, scene.high);
    const ColourScale colours(scene.minRadius, scene.maxRadius);
    // Kept as members because updateLargeCrystals() also runs later, on camera moves, when the
    // caller's scene may be gone.
    crystals_ = scene.crystals;
    frame_ = frame;
    colours_ = colours;
    // One entry per crystal in the same order, so an index into mapped_ is valid for crystals_
    // too. The radius is taken without its sign, as a size on screen cannot be negative.
    mapped_.clear();
    mapped_.reserve(crystals_.size());
    for (const auto& c : crystals_)
        mapped_.push_back(QVector4D(frame.map(c.centre), frame.length(std::fabs(c.r))));
    large_ = {-1};  // differs from every list: the square pass is filled below
    // The root object stays the same for later scenes; connecting again would run the update
    // several times per move.
    if (!cameraWatched_) {
        cameraWatched_ = true;
        // The camera's node type is not public API: by its notify signal's name.
        if (QObject* camera = root->property("camera").value<QObject*>())
            connect(camera, SIGNAL(scenePositionChanged()), this, SLOT(updateLargeCrystals()));
        connect(root, &QQuickItem::heightChanged, this, &SceneView::updateLargeCrystals);
    }
    // A property that is missing or of another type gives null here, and that part of the scene is
    // skipped.
    if (auto* sprites =
            qobject_cast<CrystalSprites*>(root->property("crystalSprites").value<QObject*>()))
        sprites->setSpheres(scene.crystals, frame, colours);
    if (auto* holeTable =
            qobject_cast<CrystalInstancing*>(root->property("holeTable").value<QObject*>())) {
        holeTable->setSpheres(scene.holes, frame, ColourScale::Uniform(QColor(0xff, 0x7a, 0x5c)),
                              50);
    }
    if (auto* outline =
            qobject_cast<LineGeometry*>(root->property("regionLines").value<QObject*>()))
        outline->setSegments(scene.regionOutline, frame);
    if (auto* holes = qobject_cast<LineGeometry*>(root->property("holeLines").value<QObject*>()))
        holes->setSegments(scene.holeOutline, frame);
    const SceneAxes axes = AxesAt(scene.low, scene.high);
    const std::pair<const char*, const OutlineSegment*> axisLines[] = {
        {"axisX", &axes.x}, {"axisY", &axes.y}, {"axisZ", &axes.z}};
    for (const auto& [name, segment] : axisLines)
        if (auto* line = qobject_cast<LineGeometry*>(root->property(name).value<QObject*>()))
            line->setSegments({*segment}, frame);
    root->setProperty("axesLabel", QString::fromStdString(axes.label));
    // Close enough that the scene's bounding sphere nearly fills the view's
    // height; its corners may leave it when turned.
    const QVector3D span = frame.map(scene.high) - frame.map(scene.low);
    // A cube maps to 100 units a side, a diagonal of about 173 and a distance of about 165. The
    // minimum of 20 matters only for a scene without extent, since a largest side of 100 already
    // gives 95.
    root->setProperty("cameraDistance", std::max(20.0, 0.95 * span.length()));
    root->setProperty("minLabel", QString::number(scene.minRadius, 'g', 3));
    root->setProperty("maxLabel", QString::number(scene.maxRadius, 'g', 3));
    QString caption = QStringLiteral("%1 crystals").arg(scene.crystals.size());
    if (!scene.holes.empty()) caption += QStringLiteral(", %1 holes (red)").arg(scene.holes.size());
    caption += QStringLiteral("   ") + (scene.regionCaption.empty()
                                            ? QString::fromLatin1(RegionDescription(scene.region))
                                            : QString::fromStdString(scene.regionCaption));
    root->setProperty("caption", caption);
    updateLargeCrystals();
}

void SceneView::updateLargeCrystals() {
    QQuickItem* root = quick_ ? quick_->rootObject() : nullptr;
    // A camera or height change can arrive before there is a scene to measure; colours_ is set by
    // the first one.
    if (!root || !colours_) return;
    auto* table =
        qobject_cast<CrystalInstancing*>(root->property("crystalTable").value<QObject*>());
    QObject* camera = root->property("camera").value<QObject*>();
    if (!table || !camera) return;
    const double fov = camera->property("fieldOfView").toDouble();
    // The pixels covered by one unit at distance one: a height of 800 with a 90 degree field of
    // view and a device ratio of 1 gives 400 / tan(45°) = 400. The ratio turns the height into
    // physical pixels.
    const float pixelsPerUnit = float(0.5 * root->height() * quick_->devicePixelRatioF() /
                                      std::tan(0.5 * fov * M_PI / 180.0));
    std::vector<int> large =
        LargeOnScreen(mapped_, camera->property("scenePosition").value<QVector3D>(), pixelsPerUnit,
                      float(root->property("largestSprite").toDouble()));
    // Runs on every camera move, so the table is rebuilt only when the choice changes. After
    // setScene() the list holds -1, and even an empty choice differs from it and clears the
    // previous scene's spheres.
    if (large == large_) return;
    large_ = std::move(large);
    std::vector<DatasetSpheres::Sphere> spheres;
    spheres.reserve(large_.size());
    for (int i : large_) spheres.push_back(crystals_[size_t(i)]);
    table->setSpheres(spheres, frame_, *colours_);
}

}  // namespace korvale
