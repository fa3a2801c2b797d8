#pragma once
#include <QFutureWatcher>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "io/ResultsReader.h"
#include "shell/results/AnalysedRegion.h"
#include "shell/results/DatasetScene.h"
#include "shell/results/SizeDistributionData.h"

class QComboBox;
class QLabel;
class QTabWidget;

namespace korvale {

class CurvesTab;
class OverlayTab;
class ResultsOpener;
class SceneView;
class SizeDistributionTab;
class StatisticsTab;

// The results of one run (one dataset, or a batch with a list to choose
// from): the curves, the single-scale statistics against their envelopes,
// the size distributions and a 3-D view of the dataset. It stays open until
// the user closes it.
class ResultsWindow : public QMainWindow {
    Q_OBJECT
  public:
    // The documents must not be empty.
    // holesPath: where the run's holes file is, when known; otherwise it is
    // looked for beside the results file.
    ResultsWindow(std::vector<ResultsData> documents, ResultsOpener* opener,
                  const QString& holesPath = QString(), QWidget* parent = nullptr);
    ~ResultsWindow() override;

    void showDataset(int index);
    int currentDataset() const { return current_; }
    const ResultsData& document() const { return documents_.at(current_); }
    QStringList resultsPaths() const;

    // The scene of the dataset shown. The 3-D tab builds it in the background
    // when first shown (a hull of 32767 centres takes a moment); asking here
    // waits for that, or builds it at once.
    const DatasetScene& scene();

    QTabWidget* tabs() const { return tabs_; }
    QComboBox* datasetChooser() const { return chooser_; }
    CurvesTab* curvesTab() const { return curves_; }
    StatisticsTab* statisticsTab() const { return statistics_; }
    SizeDistributionTab* sizeTab() const { return sizes_; }
    // Whether the size-distribution tab still waits for its files.
    bool sizeTabLoading() const { return sizeLoadFor_ >= 0; }
    // Null when the window holds one results file.
    OverlayTab* overlayTab() const { return overlay_; }
    // Null until the 3-D tab has been shown for a dataset that exists.
    SceneView* sceneView() const { return sceneView_; }

    enum Tab { kCurvesTab, kStatisticsTab, kSizeTab, kSceneTab, kOverlayTab };

  private:
    void buildMenus();
    void fillSceneTab();
    void showScene();
    // The dataset, holes and hull-export paths of the dataset shown.
    QStringList scenePaths() const;
    void fillSizeTab();

    std::vector<ResultsData> documents_;
    ResultsOpener* opener_;
    QString holesPath_;
    int current_ = -1;
    std::optional<DatasetScene> scene_;
    // The region the shown results' run analysed (AnalysedRegion.h).
    AnalysedRegion region_;
    bool sceneShown_ = false;
    QFutureWatcher<DatasetScene> sceneLoad_;
    QFutureWatcher<SizeFilesContents> sizeLoad_;
    int sizeLoadFor_ = -1;   // the dataset whose size files are being read
    int sceneLoadFor_ = -1;  // the dataset the background load is for
    QLabel* sceneLoading_ = nullptr;

    QComboBox* chooser_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    CurvesTab* curves_ = nullptr;
    StatisticsTab* statistics_ = nullptr;
    SizeDistributionTab* sizes_ = nullptr;
    QWidget* sceneHost_ = nullptr;
    SceneView* sceneView_ = nullptr;
    OverlayTab* overlay_ = nullptr;
};

}  // namespace korvale
