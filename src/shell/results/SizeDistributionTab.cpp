/*
 * Shows the radius histogram and the curve charts in one scrolling tab. The constructor builds the
 * fixed widgets; show() then bins the radii, swaps the histogram's chart, rebuilds the curve views
 * and writes the notes, and can be called again for new results. It also keeps the bin width and
 * counts, from which histogramCsv() writes the same bins as are drawn. The two chart makers use no
 * state of the tab and return a chart that belongs to the caller until a view takes it.
 */
#include "shell/results/SizeDistributionTab.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "io/SizeDistributionFiles.h"
#include "shell/results/SizeDistributionData.h"
#include "shell/results/TableCopy.h"

namespace korvale {

namespace {

// The axis has no owner until addAxis gives it to a chart.
QValueAxis* Axis(const QString& title) {
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setLabelFormat(QStringLiteral("%.3g"));
    return a;
}

// The view takes ownership of the chart, so deleting the view deletes both.
QChartView* View(QChart* chart, int minHeight) {
    auto* v = new QChartView(chart);
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumHeight(minHeight);
    return v;
}

}  // namespace

// An empty histogram is allowed: the outline has no points and the axes fall back to small ranges
// starting at 0.
QChart* SizeDistributionTab::MakeHistogramChart(const RadiusHistogram& h, const QString& subtitle) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Crystal radii") +
                    (subtitle.isEmpty() ? QString() : QStringLiteral(" (") + subtitle + ')'));
    chart->legend()->hide();
    // A histogram as a stepped outline filled down to zero.
    auto* upper = new QLineSeries;
    int top = 0;
    for (std::size_t k = 0; k < h.counts.size(); ++k) {
        // Two points at one height draw the flat top of a bin, and the next bin starts at the same
        // x, which draws the upright edge. Width 0.2 with counts 3 and 5 gives (0, 3), (0.2, 3),
        // (0.2, 5), (0.4, 5).
        const double x0 = k * h.binWidth, x1 = (k + 1) * h.binWidth;
        upper->append(x0, h.counts[k]);
        upper->append(x1, h.counts[k]);
        top = std::max(top, h.counts[k]);
    }
    auto* area = new QAreaSeries(upper);
    upper->setParent(area);  // the area series does not own its boundary line
    area->setColor(QColor(0x3b, 0x52, 0x8b));
    area->setBorderColor(QColor(0x21, 0x2c, 0x50));
    chart->addSeries(area);
    QValueAxis* x = Axis(QStringLiteral("radius (cm)"));
    QValueAxis* y = Axis(QStringLiteral("number of crystals"));
    y->setLabelFormat(QStringLiteral("%d"));
    x->setRange(0, h.counts.empty() ? 1 : h.binWidth * h.counts.size());
    // At least 1, so the range does not collapse when there are no bins; the factor leaves room
    // above the tallest one, 42 for a top of 40, before the numbers are rounded.
    y->setRange(0, std::max(1, top) * 1.05);
    x->applyNiceNumbers();
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // An axis can be attached only when both it and the series are already in the chart.
    area->attachAxis(x);
    area->attachAxis(y);
    return chart;
}

// All series share one pair of axes, so the limits are gathered over every point of every series
// before the ranges are set.
QChart* SizeDistributionTab::MakeCurveChart(const SizeDistributionCurve& c) {
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(c.title));
    QValueAxis* x = Axis(QString::fromStdString(c.xTitle));
    QValueAxis* y = Axis(QString::fromStdString(c.yTitle));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
    bool any = false;
    for (const auto& s : c.series) {
        auto* line = new QLineSeries;
        line->setName(QString::fromStdString(s.name));
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            line->append(s.x[i], s.y[i]);
            // The first point sets all four limits. Starting from 0 instead would stretch a curve
            // running from 12 to 18 down to 0.
            if (!any) {
                xlo = xhi = s.x[i];
                ylo = yhi = s.y[i];
                any = true;
            }
            xlo = std::min(xlo, s.x[i]);
            xhi = std::max(xhi, s.x[i]);
            ylo = std::min(ylo, s.y[i]);
            yhi = std::max(yhi, s.y[i]);
        }
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        // The log-density curve shows its bins as points, so a run of one
        // bin is seen too; all its runs share one colour.
        if (c.kind == kLogCSDKind) {
            line->setPointsVisible(true);
            line->setColor(QColor(0x21, 0x91, 0x8c));
        }
    }
    // Without points both axes run from 0 to 1. The next two lines widen a range of no width, as
    // from a single point or a level curve, which could not be drawn to scale.
    if (!any) xhi = yhi = 1;
    if (xhi == xlo) xhi = xlo + 1;
    if (yhi == ylo) yhi = ylo + 1;
    const double pad = (yhi - ylo) * 0.05;
    x->setRange(std::min(0.0, xlo), xhi);
    // ln(n) may lie far from zero, so its axis starts just below the lowest point: 12 to 18 has a
    // pad of 0.3 and gives 11.7 to 18.3. The other kinds start at 0, or lower if a value is
    // negative.
    y->setRange(c.kind == kLogCSDKind ? ylo - pad : std::min(0.0, ylo), yhi + pad);
    x->applyNiceNumbers();
    y->applyNiceNumbers();
    // Only the cumulative files have two different curves to tell apart.
    chart->legend()->setVisible(c.kind == kMeanCSDKind || c.kind == kMaxCSDKind);
    return chart;
}

SizeDistributionTab::SizeDistributionTab(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    notes_ = new QLabel(content);
    notes_->setWordWrap(true);
    layout->addWidget(notes_);
    saveHistogram_ = new QToolButton(content);
    saveHistogram_->setText(tr("Save Histogram as CSV\u2026"));
    saveHistogram_->setObjectName(QStringLiteral("saveHistogramCsv"));
    // There are no bins to save until show() has been given usable radii.
    saveHistogram_->setEnabled(false);
    connect(saveHistogram_, &QToolButton::clicked, this, [this] {
        ChooseAndSaveCsv(this, saveHistogram_->text(), QStringLiteral("radius-histogram.csv"),
                         [this] { return histogramCsv(); });
    });
    layout->addWidget(saveHistogram_, 0, Qt::AlignRight);
    // An empty chart to begin with, so histogramChart() has one to return before the first show().
    histogram_ = View(new QChart, 300);
    layout->addWidget(histogram_);
    grid_ = new QWidget(content);
    // The layout installs itself on grid_. show() fetches it from there and casts it without a
    // check, so it must stay a QGridLayout.
    new QGridLayout(grid_);
    layout->addWidget(grid_);
    layout->addStretch(1);
    // The scroll area takes ownership of content, which was made without a parent.
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

QChart* SizeDistributionTab::histogramChart() const { return histogram_->chart(); }

// The bin edges are worked out as in the chart, so the upper edge of the last row is the largest
// radius. Without bins there are no rows under the headings.
QString SizeDistributionTab::histogramCsv() const {
    std::vector<QStringList> rows;
    for (std::size_t k = 0; k < counts_.size(); ++k)
        rows.push_back({QString::number(double(k) * binWidth_, 'g', 12),
                        QString::number(double(k + 1) * binWidth_, 'g', 12),
                        QString::number(counts_[k])});
    return CsvText({tr("radius from (cm)"), tr("radius to (cm)"), tr("crystals")}, rows);
}

void SizeDistributionTab::show(const std::vector<double>& radii, const QString& radiiSource,
                               const std::vector<SizeDistributionCurve>& curves,
                               const QStringList& notes) {
    const RadiusHistogram h = HistogramOfRadii(radii);
    binWidth_ = h.binWidth;
    counts_ = h.counts;
    saveHistogram_->setEnabled(!counts_.empty());
    // setChart releases the previous chart to the caller, so it is remembered here and deleted
    // once the new one is in place.
    QChart* old = histogram_->chart();
    // The number in the title counts all radii passed in, including those the histogram ignores; a
    // note below tells how many those are.
    histogram_->setChart(MakeHistogramChart(
        h, radii.empty()
               ? QString()
               : QStringLiteral("%1 crystals, from %2").arg(radii.size()).arg(radiiSource)));
    delete old;

    auto* grid = static_cast<QGridLayout*>(grid_->layout());
    // Deleting a view also takes it out of the grid, which frees its cell. Pointers obtained from
    // curveViews() earlier are invalid from here on.
    for (QChartView* v : curveViews_) delete v;
    curveViews_.clear();
    for (std::size_t i = 0; i < curves.size(); ++i) {
        QChartView* v = View(MakeCurveChart(curves[i]), 280);
        // Two charts a row: curve 0 goes to row 0, column 0, curve 1 beside it, and curve 2 starts
        // row 1.
        grid->addWidget(v, int(i / 2), int(i % 2));
        curveViews_.push_back(v);
    }
    // The caller's notes come first, then what the tab itself finds missing.
    QStringList lines = notes;
    if (radii.empty())
        lines << tr(
            "No radii to show: the results file has no crystal table and "
            "the dataset file was not found.");
    if (curves.empty())
        lines << tr(
            "No size-distribution files (.MeanCSD, .MaxCSD, .LogCSD, .NNCSD, .RegCSD) "
            "beside the dataset; turn them on in the settings to have them written.");
    if (h.ignored > 0)
        lines
            << tr("%1 crystals without a positive radius are not in the histogram.").arg(h.ignored);
    notes_->setText(lines.join(QLatin1Char('\n')));
    notes_->setVisible(!lines.isEmpty());
}

}  // namespace korvale
