#pragma once
#include <QWidget>
#include <vector>

#include "io/ResultsReader.h"
#include "plot/ChartModel.h"

class QChartView;
class QLabel;
class QToolButton;

namespace korvale {

// The Curves tab: the eight correlation curves of a results file, each in
// its own chart (observed curve, envelope band, Poisson reference), each
// exportable as PNG, SVG or PDF.
class CurvesTab : public QWidget {
    Q_OBJECT
  public:
    explicit CurvesTab(QWidget* parent = nullptr);
    void show(const ResultsData& results);

    const std::vector<QChartView*>& views() const { return views_; }
    const std::vector<plot::CurveChart>& charts() const { return charts_; }
    QLabel* noteLabel() const { return note_; }

    // Writes chart i to path (format from the extension). Throws
    // std::runtime_error naming the file.
    void exportChart(std::size_t i, const QString& path) const;
    // Writes all eight charts to one file, as a grid of panels.
    void exportAll(const QString& path) const;
    // Asks for a file name, then exports chart i (or all when i is npos);
    // problems are shown in an alert.
    void chooseAndExport(std::size_t i);
    static constexpr std::size_t kAll = std::size_t(-1);

    static constexpr int kExportWidth = 900, kExportHeight = 600;
    // Each panel of an export of all curves.
    static constexpr int kPanelWidth = 600, kPanelHeight = 400;

  private:
    QLabel* note_ = nullptr;
    QToolButton* exportAll_ = nullptr;
    QWidget* grid_ = nullptr;
    std::vector<QChartView*> views_;
    std::vector<plot::CurveChart> charts_;
    QString lastFolder_;
};

}  // namespace korvale
