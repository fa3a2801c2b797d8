#include "plot/CurveChartView.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace korvale::plot {

namespace {

const QColor kObserved(0x1f, 0x4e, 0x9c);
const QColor kBand(0x9c, 0xb8, 0xdc, 110);
const QColor kReference(0x80, 0x80, 0x80);
const QColor kMean(0x5a, 0x78, 0xa8);

// An axis with ticks at the multiples of a round step (1, 2 or 5 times a
// power of ten), about five of them, each labelled from its exact multiple
// so that no "-0.000" or "6.9e-18" appears.
QCategoryAxis* RoundAxis(double lo, double hi) {
    auto* axis = new QCategoryAxis;
    axis->setRange(lo, hi);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double raw = (hi - lo) / 5;
    if (!(raw > 0) || !std::isfinite(raw)) return axis;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    const double step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * magnitude;
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    for (long k = static_cast<long>(std::ceil(lo / step - 1e-9)); k * step <= hi + 1e-9 * step;
         ++k) {
        const double value = static_cast<double>(k) * step;
        axis->append(k == 0 ? QStringLiteral("0") : QString::number(value, 'f', decimals), value);
    }
    return axis;
}

QLineSeries* Line(const Polyline& run, const QPen& pen) {
    auto* s = new QLineSeries;
    for (const ChartPoint& p : run) s->append(p.x, p.y);
    s->setPen(pen);
    return s;
}

// Adds a series, attaches both axes and shows it once in the legend.
void Add(QChart* chart, QAbstractSeries* s, QValueAxis* x, QValueAxis* y, const QString& name,
         bool legend) {
    s->setName(name);
    chart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
    if (!legend)
        for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
}

}  // namespace

QChart* CreateQChart(const CurveChart& model) {
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(model.title));
    chart->setAnimationOptions(QChart::NoAnimation);
    QValueAxis* x = RoundAxis(model.xMin, model.xMax);
    QValueAxis* y = RoundAxis(model.yMin, model.yMax);
    x->setTitleText(QString::fromStdString(model.xTitle));
    y->setTitleText(QString::fromStdString(model.yTitle));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    bool first = true;
    for (const BandSegment& seg : model.band) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        for (std::size_t i = 0; i < seg.x.size(); ++i) {
            upper->append(seg.x[i], seg.upper[i]);
            lower->append(seg.x[i], seg.lower[i]);
        }
        auto* area = new QAreaSeries(upper, lower);
        // The area series does not own its boundary lines.
        upper->setParent(area);
        lower->setParent(area);
        area->setBrush(kBand);
        area->setPen(QPen(kBand.darker(130), 0.8));
        Add(chart, area, x, y, QString::fromStdString(model.bandLabel), first);
        first = false;
    }
    first = true;
    QPen meanPen(kMean, 1.2, Qt::DotLine);
    for (const Polyline& run : model.envelopeMean) {
        Add(chart, Line(run, meanPen), x, y, "envelope mean", first);
        first = false;
    }
    QPen refPen(kReference, 1.2, Qt::DashLine);
    Polyline ref = {{model.xMin, model.reference}, {model.xMax, model.reference}};
    Add(chart, Line(ref, refPen), x, y, QString::fromStdString(model.referenceLabel), true);
    first = true;
    QPen observedPen(kObserved, 2.0);
    for (const Polyline& run : model.observed) {
        // A run of one point would draw nothing as a line.
        if (run.size() == 1) {
            Polyline dot = {run[0], run[0]};
            Add(chart, Line(dot, observedPen), x, y, QString::fromStdString(model.observedLabel),
                first);
        } else {
            Add(chart, Line(run, observedPen), x, y, QString::fromStdString(model.observedLabel),
                first);
        }
        first = false;
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

void ShowInView(QChartView* view, const CurveChart& model) {
    // The view releases the chart it showed without deleting it.
    QChart* previous = view->chart();
    view->setChart(CreateQChart(model));
    delete previous;
    view->setRenderHint(QPainter::Antialiasing);
}

}  // namespace korvale::plot
