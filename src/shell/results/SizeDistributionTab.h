#pragma once
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QToolButton;

class QChart;
class QChartView;

namespace korvale {

struct RadiusHistogram;
struct SizeDistributionCurve;

// The Size distribution tab: a histogram of the crystal radii and, below it,
// a chart for each size-distribution file found beside the dataset.
class SizeDistributionTab : public QWidget {
    Q_OBJECT
  public:
    explicit SizeDistributionTab(QWidget* parent = nullptr);

    // radiiSource names where the radii come from ("the results file's
    // crystal table", "the dataset file").
    void show(const std::vector<double>& radii, const QString& radiiSource,
              const std::vector<SizeDistributionCurve>& curves, const QStringList& notes);

    QChart* histogramChart() const;
    const std::vector<QChartView*>& curveViews() const { return curveViews_; }
    QLabel* notesLabel() const { return notes_; }
    // The histogram's bins as CSV (Save Histogram as CSV…): from, to, crystals.
    QString histogramCsv() const;

    static QChart* MakeHistogramChart(const RadiusHistogram& h, const QString& subtitle);
    static QChart* MakeCurveChart(const SizeDistributionCurve& c);

  private:
    QLabel* notes_ = nullptr;
    QChartView* histogram_ = nullptr;
    QToolButton* saveHistogram_ = nullptr;
    double binWidth_ = 0;
    std::vector<int> counts_;
    QWidget* grid_ = nullptr;
    std::vector<QChartView*> curveViews_;
};

}  // namespace korvale
