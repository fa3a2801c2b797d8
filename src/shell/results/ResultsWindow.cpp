/*
 * Shows the documents of one open() call in tabs, one dataset at a time. showDataset() is the
 * centre: it sets current_, fills the curves and statistics directly, starts a background read for
 * the size tab and resets the 3-D state. The scene is loaded only once its tab is looked at, or
 * when scene() asks for it. Both background loads note the index they were started for, and their
 * handlers drop a result whose index no longer fits, so quick switching cannot put one dataset's
 * data under another's name.
 */
#include "shell/results/ResultsWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "io/stringFile.h"
#include "plot/ChartModel.h"
#include "shell/results/AnalysedRegion.h"
#include "shell/results/CurvesTab.h"
#include "shell/results/OverlayTab.h"
#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsPaths.h"
#include "shell/results/SceneView.h"
#include "shell/results/SizeDistributionData.h"
#include "shell/results/SizeDistributionTab.h"
#include "shell/results/StatisticsTab.h"

namespace korvale {

ResultsWindow::ResultsWindow(std::vector<ResultsData> documents, ResultsOpener* opener,
                             const QString& holesPath, QWidget* parent)
    : QMainWindow(parent),
      documents_(std::move(documents)),
      opener_(opener),
      holesPath_(holesPath) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    auto* chooserLabel = new QLabel(tr("Dataset:"), central);
    chooser_ = new QComboBox(central);
    for (const ResultsData& d : documents_) {
        // Falls back to the results file's own name when it states no dataset. Steps count from 0,
        // so step 0 gets the suffix too and only a negative value leaves it out.
        QString name = QString::fromStdString(
            plot::ShownDatasetName(d.dataset.empty() ? LastPathComponent(d.path) : d.dataset));
        if (d.shaveStep >= 0) name += tr(", shave step %1").arg(d.shaveStep);
        chooser_->addItem(name);
    }
    const bool batch = documents_.size() > 1;
    chooserLabel->setVisible(batch);
    chooser_->setVisible(batch);
    pathLabel_ = new QLabel(central);
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(chooserLabel);
    top->addWidget(chooser_);
    top->addWidget(pathLabel_, 1);
    layout->addLayout(top);

    tabs_ = new QTabWidget(central);
    curves_ = new CurvesTab(tabs_);
    statistics_ = new StatisticsTab(tabs_);
    sizes_ = new SizeDistributionTab(tabs_);
    sceneHost_ = new QWidget(tabs_);
    new QVBoxLayout(sceneHost_);
    sceneHost_->layout()->setContentsMargins(0, 0, 0, 0);
    // The order of these calls must match the Tab enum, since kSceneTab is compared with the tab
    // index. The overlay comes last because it is not always there.
    tabs_->addTab(curves_, tr("Curves"));
    tabs_->addTab(statistics_, tr("Statistics"));
    tabs_->addTab(sizes_, tr("Size distribution"));
    tabs_->addTab(sceneHost_, tr("3-D"));
    if (batch) {  // one curve of every dataset in one chart
        overlay_ = new OverlayTab(tabs_);
        tabs_->addTab(overlay_, tr("Overlay"));
        overlay_->show(&documents_);
    }
    layout->addWidget(tabs_, 1);
    setCentralWidget(central);
    buildMenus();
    if (opener_) opener_->acceptDropsOn(this);

    // Connected only after the list is filled: adding the first item to an empty combo box already
    // changes its index, and showDataset() would run before the window is complete.
    connect(chooser_, &QComboBox::currentIndexChanged, this, &ResultsWindow::showDataset);
    connect(&sceneLoad_, &QFutureWatcher<DatasetScene>::finished, this, [this] {
        // A load for a dataset no longer shown is dropped.
        if (sceneLoadFor_ != current_) return;
        // scene() may have waited for this load and stored its result before the signal arrived.
        if (!scene_) scene_ = sceneLoad_.result();
        if (sceneShown_ && !sceneView_) showScene();
    });
    // The 3-D view reads the dataset and asks for a graphics context only
    // when it is looked at.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == kSceneTab) fillSceneTab();
    });
    resize(1100, 800);
    showDataset(0);
}

ResultsWindow::~ResultsWindow() = default;

QStringList ResultsWindow::resultsPaths() const {
    QStringList out;
    for (const ResultsData& d : documents_) out << QString::fromStdString(d.path);
    return out;
}

void ResultsWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    if (opener_) opener_->addFileMenuEntries(file, this);
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close Window"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    QAction* quit = file->addAction(tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] {
        // With an opener the request is passed on as its signal, and whoever listens decides how
        // to quit.
        if (opener_)
            emit opener_->quitRequested();
        else
            QCoreApplication::quit();
    });
}

void ResultsWindow::showDataset(int index) {
    // current_ starts at -1, so the constructor's showDataset(0) gets through, while choosing the
    // dataset already shown does nothing.
    if (index < 0 || index >= int(documents_.size()) || index == current_) return;
    current_ = index;
    // This emits currentIndexChanged and enters showDataset() again; that call returns at once
    // because current_ is already set.
    if (chooser_->currentIndex() != index) chooser_->setCurrentIndex(index);
    const ResultsData& d = documents_[index];
    const QString path = QString::fromStdString(d.path);
    setWindowTitle(QStringLiteral("%1 \u2014 Korvale Results").arg(QFileInfo(path).fileName()));
    pathLabel_->setText(path);
    curves_->show(d);
    statistics_->show(d);
    region_ = ReadAnalysedRegion(d);
    statistics_->showRegion(RegionNoteText(region_));
    fillSizeTab();
    // Forgets the previous dataset's scene. A load still running is not stopped, but with
    // sceneLoadFor_ at -1 its result is no longer taken.
    scene_.reset();
    sceneShown_ = false;
    sceneLoadFor_ = -1;
    if (tabs_->currentIndex() == kSceneTab) fillSceneTab();
}

QStringList ResultsWindow::scenePaths() const {
    const ResultsData& d = document();
    const QString path = QString::fromStdString(d.path);
    const QString dataset = results_paths::DatasetBeside(path, QString::fromStdString(d.dataset));
    // The run's own holes file when it is the one the results name.
    QString holes = results_paths::HolesBeside(path, QString::fromStdString(d.holes));
    // Compared by file name only: with holesPath_ "/runs/a/holes.txt", a results file naming
    // "holes.txt" gets that path, and one naming "other.txt" keeps the file beside it.
    if (!holes.isEmpty() && !holesPath_.isEmpty() &&
        QFileInfo(holesPath_).fileName() == QFileInfo(holes).fileName())
        holes = holesPath_;
    // The callers read these by position: dataset, holes, hull export.
    return {dataset, holes, results_paths::HullExportFor(dataset)};
}

const DatasetScene& ResultsWindow::scene() {
    if (!scene_) {
        // Joins a background load for this same dataset instead of starting a second one.
        // Otherwise the scene is loaded here, and the caller is blocked until it is done.
        if (sceneLoadFor_ == current_ && (sceneLoad_.isRunning() || sceneLoad_.isFinished())) {
            sceneLoad_.waitForFinished();
            scene_ = sceneLoad_.result();
        } else {
            const QStringList p = scenePaths();
            scene_ = LoadDatasetScene(p[0].toStdString(), p[1].toStdString(), p[2].toStdString());
        }
    }
    return *scene_;
}

void ResultsWindow::fillSceneTab() {
    if (sceneShown_) return;
    // Set before the load ends, so going back and forth between tabs does not start it again.
    sceneShown_ = true;
    if (scene_) {
        showScene();
        return;
    }
    if (!sceneLoading_) {
        sceneLoading_ =
            new QLabel(tr("Reading the dataset and building its region\u2026"), sceneHost_);
        sceneLoading_->setAlignment(Qt::AlignCenter);
        sceneHost_->layout()->addWidget(sceneLoading_);
    }
    // The finished handler calls showScene() only while there is no view, so the previous
    // dataset's view has to go now or the new scene would not appear.
    delete sceneView_;
    sceneView_ = nullptr;
    sceneLoading_->show();
    const QStringList p = scenePaths();
    sceneLoadFor_ = current_;
    // The worker gets its own copies of the paths and does not depend on the window or on
    // current_.
    sceneLoad_.setFuture(QtConcurrent::run(
        [dataset = p[0].toStdString(), holes = p[1].toStdString(), hull = p[2].toStdString()] {
            return LoadDatasetScene(dataset, holes, hull);
        }));
}

void ResultsWindow::showScene() {
    // A copy, because notes and the region are added below; the cached scene stays as loaded, and
    // showing it again does not repeat a note.
    DatasetScene s = scene();
    if (document().shaveStep >= 0 && s.datasetFound)
        s.notes.push_back(tr("Shave step %1 analysed a trimmed part of this dataset; the view "
                             "shows the whole dataset and its stated bounds.")
                              .arg(document().shaveStep)
                              .toStdString());
    if (sceneLoading_) sceneLoading_->hide();
    // A fresh view per dataset: its scene graph holds that dataset's tables.
    delete sceneView_;
    sceneView_ = new SceneView(sceneHost_);
    sceneHost_->layout()->addWidget(sceneView_);
    // The stated region is drawn only for a whole dataset. For a shave step the region's note is
    // added instead, if there is one.
    if (region_.statement && s.datasetFound && document().shaveStep < 0)
        ShowAnalysedRegion(s, *region_.statement);
    else if (!region_.note.empty() && s.datasetFound)
        s.notes.push_back(region_.note);
    sceneView_->setScene(s);
}

void ResultsWindow::fillSizeTab() {
    const ResultsData& d = document();
    // Without a crystal table the radii come from the dataset itself; the
    // files are read off the main thread and the tab is filled when they are.
    std::vector<double> radii = d.hasCrystals ? d.crystals.column("r") : std::vector<double>{};
    const QString source =
        d.hasCrystals ? tr("the results file's crystal table") : tr("the dataset file");
    const std::string dataset = results_paths::DatasetBeside(QString::fromStdString(d.path),
                                                             QString::fromStdString(d.dataset))
                                    .toStdString();
    const SingleScaleLine* maxRadiusLine = d.find("max_radius");
    const double maxRadius = maxRadiusLine ? maxRadiusLine->value : 0;
    const bool readRadii = !d.hasCrystals;
    sizeLoadFor_ = current_;
    // The watcher serves every dataset. Without this, handlers of earlier calls would stay
    // connected and run again with their old radii.
    sizeLoad_.disconnect(this);
    connect(&sizeLoad_, &QFutureWatcher<SizeFilesContents>::finished, this,
            [this, radii = std::move(radii), source, index = current_]() mutable {
                if (sizeLoadFor_ != index) return;  // another dataset is shown by now
                SizeFilesContents read = sizeLoad_.result();
                // Radii read from the dataset replace the captured ones only when there are some;
                // with a crystal table the captured column is used.
                if (read.radii.size()) radii = std::move(read.radii);
                QStringList notes;
                for (const std::string& p : read.problems) notes << QString::fromStdString(p);
                sizes_->show(radii, source, read.curves, notes);
                // Marks the tab as filled; sizeTabLoading() is true until then.
                sizeLoadFor_ = -1;
            });
    sizeLoad_.setFuture(QtConcurrent::run(
        [dataset, readRadii, maxRadius] { return ReadSizeFiles(dataset, readRadii, maxRadius); }));
}

}  // namespace korvale
