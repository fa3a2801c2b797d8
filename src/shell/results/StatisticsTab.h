#pragma once
#include <QColor>
#include <QWidget>

#include "io/ResultsReader.h"
#include "shell/results/StatisticVerdict.h"

class QLabel;
class QTableWidget;

namespace korvale {

// The Statistics tab: every single-scale line of the results with its
// envelope and a colour-coded verdict, and the deciles of the radii; above
// them, the global tests of the curves in plain words.
class StatisticsTab : public QWidget {
    Q_OBJECT
  public:
    enum Column { kStatistic, kValue, kEnvelope, kVerdict };

    explicit StatisticsTab(QWidget* parent = nullptr);
    void show(const ResultsData& results);

    QTableWidget* table() const { return table_; }
    QTableWidget* decileTable() const { return deciles_; }
    QLabel* summaryLabel() const { return summary_; }
    // The global tests in plain words (one sentence per curve family), or
    // why there are none; hidden when the run wrote no global tests.
    QLabel* globalTestsLabel() const { return globalTests_; }
    // The region the run analysed, above the statistics (AnalysedRegion.h).
    void showRegion(const QString& text);
    QLabel* regionLabel() const { return region_; }

    // The background of a verdict: blue below, green inside, orange above.
    static QColor ColourOf(StatisticVerdict::Place place);

  private:
    QLabel* region_ = nullptr;
    QLabel* globalTests_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTableWidget* deciles_ = nullptr;
};

}  // namespace korvale
