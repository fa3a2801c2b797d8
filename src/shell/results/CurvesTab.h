#pragma once
#include <QWidget>
#include <optional>
#include <vector>

#include "io/ResultsReader.h"
#include "plot/ChartModel.h"

class QChartView;
class QLabel;
class QToolButton;

namespace korvale {

// The Curves tab: the eight correlation curves of a results file, each in
// its own chart (observed curve, envelope band, Poisson reference), then G,
// F and J when the .GFJ file lies beside the results (else a note saying
// why not); each chart exportable as PNG, SVG or PDF.
class CurvesTab : public QWidget {
    Q_OBJECT
  public:
    explicit CurvesTab(QWidget* parent = nullptr);
    void show(const ResultsData& results);

    const std::vector<QChartView*>& views() const { return views_; }
    const std::vector<plot::CurveChart>& charts() const { return charts_; }
    QLabel* noteLabel() const { return note_; }
    // What keeps G, F and J away; hidden when they are shown.
    QLabel* distanceNoteLabel() const { return distanceNote_; }

    // Writes chart i to path (format from the extension). Throws
    // std::runtime_error naming the file.
    void exportChart(std::size_t i, const QString& path) const;
    // Writes all the charts to one file, as a grid of panels.
    void exportAll(const QString& path) const;
    // Asks for a file name, then exports chart i (or all when i is npos);
    // problems are shown in an alert.
    void chooseAndExport(std::size_t i);
    static constexpr std::size_t kAll = std::size_t(-1);

    // The tables behind the charts as CSV (Save … as CSV): the correlation
    // table, and G, F and J; empty where the tab shows none.
    QString correlationCsv() const;
    QString distanceFunctionsCsv() const;

    static constexpr int kExportWidth = 900, kExportHeight = 600;
    // Each panel of an export of all curves.
    static constexpr int kPanelWidth = 600, kPanelHeight = 400;

  private:
    QLabel* note_ = nullptr;
    QLabel* distanceNote_ = nullptr;
    QToolButton* exportAll_ = nullptr;
    QToolButton* saveCorrelation_ = nullptr;
    QToolButton* saveDistance_ = nullptr;
    std::optional<ResultsTable> correlation_, distance_;
    QWidget* grid_ = nullptr;
    std::vector<QChartView*> views_;
    std::vector<plot::CurveChart> charts_;
    QString lastFolder_;
};

}  // namespace korvale
