/*
 * Converts a CurveChart model into Qt Charts objects and swaps the result into a view.
 * CreateQChart makes the axes first, since Add attaches each series to them, then adds the series
 * in painting order: bands, envelope means, global envelope, reference, observed curves. A curve
 * broken by gaps becomes several series, of which only the first keeps its legend entry. The model
 * is only read, and the finished chart does not refer back to it.
 */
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
#include <iterator>
#include <string>
#include <vector>

namespace korvale::plot {

namespace {

const QColor kObserved(0x1f, 0x4e, 0x9c);
const QColor kBand(0x9c, 0xb8, 0xdc, 110);
const QColor kReference(0x80, 0x80, 0x80);
const QColor kMean(0x5a, 0x78, 0xa8);
const QColor kGlobalBand(0xa0, 0x20, 0x40);
// The further estimates of a chart (G_han, F_cs), or the further datasets of
// an overlay.
const QColor kExtra[] = {QColor(0xc8, 0x5a, 0x00), QColor(0x2a, 0x8a, 0x3c),
                         QColor(0x9a, 0x3b, 0xa8), QColor(0xb8, 0x2e, 0x3c),
                         QColor(0x1b, 0x8e, 0x94), QColor(0x80, 0x6a, 0x10),
                         QColor(0x55, 0x55, 0x55), QColor(0xd0, 0x5f, 0xa0)};

// An axis with ticks at the multiples of a round step (1, 2 or 5 times a
// power of ten), about five of them, each labelled from its exact multiple
// so that no "-0.000" or "6.9e-18" appears.
QCategoryAxis* RoundAxis(double lo, double hi) {
    auto* axis = new QCategoryAxis;
    axis->setRange(lo, hi);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // For 0 to 1.2 the raw step is 0.24: magnitude 0.1 and f 2.4 give a step of 0.2, one decimal,
    // and ticks at 0, 0.2 and so on up to 1.2.
    const double raw = (hi - lo) / 5;
    // An empty, reversed or non-finite range has no usable logarithm below, so the axis goes back
    // without ticks.
    if (!(raw > 0) || !std::isfinite(raw)) return axis;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    const double step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * magnitude;
    // The 1e-9 keeps a step such as 0.01 from getting an extra decimal when its logarithm comes
    // out slightly below -2.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // The small tolerances keep a tick that falls on lo or hi when the division is off by
    // rounding. Counting in whole k avoids the drift of adding step repeatedly.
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
    // The series must be in the chart before it can be attached to the chart's axes, and its
    // legend markers exist only once it has been added.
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

    // The observed curve and the extra estimates, each in its colour; bands
    // first so that no band hides a line.
    struct Layer {
        // References into the model, valid because the layers live only within this call;
        // meanLabel is a string of its own since it is composed here.
        const std::string& label;
        const std::vector<Polyline>& observed;
        const std::string& bandLabel;
        const std::vector<BandSegment>& band;
        const std::vector<Polyline>& mean;
        std::string meanLabel;
        QColor line, bandColour, meanColour;
    };
    std::vector<Layer> layers;
    layers.push_back({model.observedLabel, model.observed, model.bandLabel, model.band,
                      model.envelopeMean,
                      model.extras.empty() ? "envelope mean" : model.observedLabel + " mean",
                      kObserved, kBand, kMean});
    for (std::size_t k = 0; k < model.extras.size(); ++k) {
        const ExtraEstimate& e = model.extras[k];
        // Colours repeat after the last entry of kExtra. The band takes a lighter, translucent
        // shade of the line's colour, so overlapping bands show through each other.
        const QColor& colour = kExtra[k % std::size(kExtra)];
        QColor band = colour.lighter(170);
        band.setAlpha(90);
        layers.push_back({e.label, e.observed, e.bandLabel, e.band, e.envelopeMean,
                          e.label + " mean", colour, band, colour.lighter(130)});
    }
    for (const Layer& layer : layers) {
        // Reset for each layer, so an estimate gets one band entry in the legend however many
        // segments its band has.
        bool first = true;
        for (const BandSegment& seg : layer.band) {
            auto* upper = new QLineSeries;
            auto* lower = new QLineSeries;
            // The segment's upper and lower need a value for each of its x values.
            for (std::size_t i = 0; i < seg.x.size(); ++i) {
                upper->append(seg.x[i], seg.upper[i]);
                lower->append(seg.x[i], seg.lower[i]);
            }
            auto* area = new QAreaSeries(upper, lower);
            // The area series does not own its boundary lines.
            upper->setParent(area);
            lower->setParent(area);
            area->setBrush(layer.bandColour);
            area->setPen(QPen(layer.bandColour.darker(130), 0.8));
            Add(chart, area, x, y, QString::fromStdString(layer.bandLabel), first);
            first = false;
        }
    }
    for (const Layer& layer : layers) {
        bool first = true;
        QPen meanPen(layer.meanColour, 1.2, Qt::DotLine);
        for (const Polyline& run : layer.mean) {
            Add(chart, Line(run, meanPen), x, y, QString::fromStdString(layer.meanLabel), first);
            first = false;
        }
    }
    // The global envelope: its two bounding lines, dashed, one legend entry.
    QPen globalPen(kGlobalBand, 1.3, Qt::DashDotLine);
    bool firstGlobal = true;
    for (const BandSegment& seg : model.globalBand) {
        for (const std::vector<double>* edge : {&seg.lower, &seg.upper}) {
            Polyline run;
            for (std::size_t i = 0; i < seg.x.size(); ++i) run.push_back({seg.x[i], (*edge)[i]});
            Add(chart, Line(run, globalPen), x, y, QString::fromStdString(model.globalBandLabel),
                firstGlobal);
            firstGlobal = false;
        }
    }
    QPen refPen(kReference, 1.2, Qt::DashLine);
    const QString refLabel = QString::fromStdString(model.referenceLabel);
    // Without a reference curve the constant model.reference is drawn as a level line across the
    // full x range.
    if (model.referenceCurve.empty()) {
        Polyline ref = {{model.xMin, model.reference}, {model.xMax, model.reference}};
        Add(chart, Line(ref, refPen), x, y, refLabel, true);
    } else {
        bool first = true;
        for (const Polyline& run : model.referenceCurve) {
            Add(chart, Line(run, refPen), x, y, refLabel, first);
            first = false;
        }
    }
    for (const Layer& layer : layers) {
        bool first = true;
        QPen observedPen(layer.line, 2.0);
        // Runs must not be empty, as run[0] is read whatever the size. A single point is doubled
        // into a line of zero length.
        for (const Polyline& run : layer.observed) {
            // A run of one point would draw nothing as a line.
            const Polyline dot = {run[0], run[0]};
            Add(chart, Line(run.size() == 1 ? dot : run, observedPen), x, y,
                QString::fromStdString(layer.label), first);
            first = false;
        }
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

void ShowInView(QChartView* view, const CurveChart& model) {
    // The view releases the chart it showed without deleting it.
    QChart* previous = view->chart();
    // The new chart goes in before the old one is deleted, so the view never points at a destroyed
    // chart.
    view->setChart(CreateQChart(model));
    delete previous;
    view->setRenderHint(QPainter::Antialiasing);
}

}  // namespace korvale::plot
