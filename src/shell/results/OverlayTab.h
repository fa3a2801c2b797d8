#pragma once
#include <QWidget>
#include <vector>

#include "io/ResultsReader.h"
#include "plot/OverlayChartModel.h"

class QChartView;
class QComboBox;
class QLabel;

namespace korvale {

// The Overlay tab of a window holding several results: one chosen
// correlation curve of every dataset in one chart, each with its own band,
// the legend naming the datasets; exportable as PNG, SVG or PDF.
class OverlayTab : public QWidget {
    Q_OBJECT
  public:
    explicit OverlayTab(QWidget* parent = nullptr);
    // The documents are kept by the caller for as long as the tab shows them.
    void show(const std::vector<ResultsData>* documents);
    void setCurve(std::size_t curve);

    QComboBox* curveChooser() const { return chooser_; }
    QChartView* view() const { return view_; }
    QLabel* noteLabel() const { return note_; }
    const plot::OverlayChart& overlay() const { return overlay_; }

    // Writes the chart to path (format from the extension). Throws
    // std::runtime_error naming the file.
    void exportChart(const QString& path) const;

  private:
    void redraw();
    void chooseAndExport();

    const std::vector<ResultsData>* documents_ = nullptr;
    QComboBox* chooser_ = nullptr;
    QChartView* view_ = nullptr;
    QLabel* note_ = nullptr;
    plot::OverlayChart overlay_;
    QString lastFolder_;
};

}  // namespace korvale
