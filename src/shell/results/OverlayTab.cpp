/*
 * Draws one chosen curve for a set of results in a single chart and exports that chart to a file.
 * The results are held by pointer, and redraw() rebuilds the chart from them whenever the set or
 * the chosen curve changes. The export writes the chart model left by the last redraw, so it
 * matches what is on display.
 */
#include "shell/results/OverlayTab.h"

#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "plot/ChartExport.h"
#include "plot/CurveChartView.h"
#include "shell/results/CurvesTab.h"

namespace korvale {

OverlayTab::OverlayTab(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Curve:"), this));
    chooser_ = new QComboBox(this);
    for (const char* name : kResultsCurveNames) chooser_->addItem(QString::fromUtf8(name));
    chooser_->setToolTip(tr("The curve drawn for every dataset of this window"));
    bar->addWidget(chooser_);
    bar->addStretch(1);
    auto* exportButton = new QToolButton(this);
    exportButton->setText(tr("Export Chart\u2026"));
    exportButton->setToolTip(tr("Save this chart as a PNG, SVG or PDF file"));
    connect(exportButton, &QToolButton::clicked, this, &OverlayTab::chooseAndExport);
    bar->addWidget(exportButton);
    outer->addLayout(bar);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(note_);
    view_ = new QChartView(this);
    view_->setMinimumHeight(360);
    outer->addWidget(view_, 1);
    // Connected only after the chooser is filled and the view exists: adding the first item
    // already changes the index from -1 to 0.
    connect(chooser_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
}

// Call this again after the results behind the pointer change, since nothing here watches them.
void OverlayTab::show(const std::vector<ResultsData>* documents) {
    documents_ = documents;
    redraw();
}

// Redraws through the chooser's signal, which Qt emits only when the index really changes.
void OverlayTab::setCurve(std::size_t curve) { chooser_->setCurrentIndex(static_cast<int>(curve)); }

void OverlayTab::redraw() {
    // Before the first show() there are no results, so a curve chosen early only sets the index
    // and is drawn later.
    if (!documents_ || chooser_->currentIndex() < 0) return;
    overlay_ =
        plot::MakeOverlayChart(*documents_, static_cast<std::size_t>(chooser_->currentIndex()));
    plot::ShowInView(view_, overlay_.chart);
    QStringList left;
    for (const std::string& l : overlay_.leftOut) left << QString::fromStdString(l);
    note_->setText(left.isEmpty() ? QString()
                                  : tr("Left out: %1.").arg(left.join(QStringLiteral("; "))));
    // Hidden when nothing was left out, so that an empty label takes no room in the layout.
    note_->setVisible(!left.isEmpty());
}

void OverlayTab::exportChart(const QString& path) const {
    plot::SaveCharts({overlay_.chart}, path.toStdString(),
                     QSize(CurvesTab::kExportWidth, CurvesTab::kExportHeight));
}

void OverlayTab::chooseAndExport() {
    QString selected;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Export the overlay chart"),
        lastFolder_ + QLatin1Char('/') + QString::fromStdString(overlay_.chart.name) +
            "_overlay.png",
        tr("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"), &selected);
    if (path.isEmpty()) return;
    // A name without a known image extension takes it from the chosen filter, PNG being the
    // fallback: "curves" with the SVG filter becomes "curves.svg". This must come before the
    // export, which derives the format from the path.
    if (!plot::ImageFormatForPath(path.toStdString()))
        path += selected.contains(QLatin1String("svg"))   ? QStringLiteral(".svg")
                : selected.contains(QLatin1String("pdf")) ? QStringLiteral(".pdf")
                                                          : QStringLiteral(".png");
    lastFolder_ = QFileInfo(path).absolutePath();
    // The exception is caught here because it must not travel out of a slot into Qt's event loop.
    try {
        exportChart(path);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, QStringLiteral("Korvale Error"),
                             QString::fromStdString(e.what()));
    }
}

}  // namespace korvale
