/*
 * Shows the function curves of a results file as a scrolling two-column grid of charts and saves
 * them as images or CSV. Each call of show discards the previous panels and data, then gathers the
 * correlation curves, the G, F and J charts and the global tests, in that order, before it builds
 * one panel per chart. A companion file that is missing or unreadable becomes a sentence under the
 * charts and does not stop the others from showing. The charts and tables kept by show are what
 * the buttons later write, and the save dialogs start in one shared folder.
 */
#include "shell/results/CurvesTab.h"

#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "io/DistanceFunctionsReader.h"
#include "io/stringFile.h"
#include "plot/ChartExport.h"
#include "plot/CurveChartView.h"
#include "plot/DistanceChartModel.h"
#include "plot/GlobalTestsOverlay.h"
#include "shell/results/GlobalTestSentences.h"
#include "shell/results/TableCopy.h"

namespace korvale {

// Builds the fixed frame only: the notes, the button bar and an empty grid. The charts come with
// show, which can run any number of times on the same frame.
CurvesTab::CurvesTab(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    note_->setContentsMargins(8, 6, 8, 0);
    outer->addWidget(note_);
    exportAll_ = new QToolButton(this);
    exportAll_->setText(tr("Export All Curves\u2026"));
    exportAll_->setToolTip(tr("Save every chart of this tab in one PNG, SVG or PDF file"));
    connect(exportAll_, &QToolButton::clicked, this, [this] { chooseAndExport(kAll); });
    // Save … as CSV: the numbers behind the charts, for a spreadsheet.
    auto saveButton = [this](const QString& text, const char* name, const QString& file,
                             QString (CurvesTab::*csv)() const) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(false);
        // The inner lambda copies its texts and the member pointer because it outlives this call,
        // while lastFolder_ is read through this at the time of the click.
        connect(b, &QToolButton::clicked, this, [this, text, file, csv] {
            ChooseAndSaveCsv(this, text, lastFolder_ + QLatin1Char('/') + file,
                             [this, csv] { return (this->*csv)(); });
        });
        return b;
    };
    saveCorrelation_ = saveButton(tr("Save Curves Table as CSV\u2026"), "saveCurvesCsv",
                                  QStringLiteral("curves.csv"), &CurvesTab::correlationCsv);
    saveDistance_ =
        saveButton(tr("Save G, F, J as CSV\u2026"), "saveDistanceCsv",
                   QStringLiteral("distance-functions.csv"), &CurvesTab::distanceFunctionsCsv);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 0);
    bar->addStretch(1);
    bar->addWidget(saveCorrelation_);
    bar->addWidget(saveDistance_);
    bar->addWidget(exportAll_);
    outer->addLayout(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The charts, then what is to be said about the distance functions.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    grid_ = new QWidget(content);
    // Installs itself as the layout of grid_, where show fetches it again with a cast to
    // QGridLayout.
    new QGridLayout(grid_);
    column->addWidget(grid_);
    distanceNote_ = new QLabel(content);
    distanceNote_->setWordWrap(true);
    distanceNote_->setContentsMargins(8, 6, 8, 6);
    distanceNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(distanceNote_);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

void CurvesTab::show(const ResultsData& results) {
    // The parent of a view is its panel, so deleting that removes the chart, its export button and
    // its cell in the grid in one go.
    for (QChartView* v : views_) delete v->parentWidget();
    views_.clear();
    charts_.clear();
    // Cleared first, so that a file without these tables cannot leave the CSV buttons saving those
    // of the file shown before.
    correlation_.reset();
    distance_.reset();
    // Save dialogs start beside the newly shown results, whatever folder was used before.
    lastFolder_ = QFileInfo(QString::fromStdString(results.path)).absolutePath();
    if (!results.hasCorrelation) {
        note_->setText(
            tr("This results file has no correlation functions: the run had "
               "doLMcfPcf off."));
        note_->setVisible(true);
    } else {
        // A table without a single distance says why.
        const std::string none = NoGlobalTestsNote(results, nullptr);
        note_->setText(QString::fromStdString(none));
        note_->setVisible(!none.empty());
        charts_ = plot::MakeCurveCharts(results, {0, 1, 2, 3, 4, 5, 6, 7});
        correlation_ = results.correlation.table;
    }
    // G, F and J after the eight curves, when the run wrote them.
    const QString gfj = QString::fromStdString(LastPathComponent(results.siblingPath(".GFJ")));
    // Has its own try block, so a bad distance file costs only G, F and J and the correlation
    // charts stay.
    try {
        std::string leftOut;
        if (const std::optional<DistanceFunctions> d =
                ReadDistanceFunctionsBeside(results, &leftOut)) {
            std::vector<plot::CurveChart> distance;
            for (std::size_t f = 0; f < plot::kDistanceFunctionCount; ++f)
                distance.push_back(plot::MakeDistanceChart(*d, f));
            // The charts are built in a separate list first: if one of them throws, charts_ has
            // not been given part of the set.
            charts_.insert(charts_.end(), distance.begin(), distance.end());
            distance_ = d->table;
            distanceNote_->clear();
        } else if (!leftOut.empty()) {
            distanceNote_->setText(
                tr("G, F and J are not shown: %1").arg(QString::fromStdString(leftOut)));
        } else {
            distanceNote_->setText(
                tr("No distance functions beside these results (%1): G, F and J are written "
                   "when the run has \u201cAlso write the distance functions\u201d on "
                   "(korvale run --distance-functions).")
                    .arg(gfj));
        }
    } catch (const std::exception& e) {
        distanceNote_->setText(
            tr("The distance functions cannot be shown: %1").arg(QString::fromStdString(e.what())));
    }
    // The global envelopes and p-values, when the run wrote them.
    QString testsNote;
    // Runs after all charts are in place, since the tests are added to the charts already in the
    // list. A failure is kept in testsNote and not written at once, so that it does not replace
    // what the label says about the distance functions.
    try {
        std::string leftOut;
        plot::AddGlobalTests(charts_, ReadGlobalTestsBeside(results, &leftOut));
        if (!leftOut.empty())
            testsNote =
                tr("The global tests are not shown: %1").arg(QString::fromStdString(leftOut));
    } catch (const std::exception& e) {
        testsNote =
            tr("The global tests cannot be shown: %1").arg(QString::fromStdString(e.what()));
    }
    // Appends to the earlier note, with a line break only if there is one.
    if (!testsNote.isEmpty())
        distanceNote_->setText(distanceNote_->text() +
                               (distanceNote_->text().isEmpty() ? "" : "\n") + testsNote);
    distanceNote_->setVisible(!distanceNote_->text().isEmpty());
    // Image export needs some chart of either kind, while each CSV button depends on its own
    // table.
    exportAll_->setEnabled(!charts_.empty());
    saveCorrelation_->setEnabled(correlation_.has_value());
    saveDistance_->setEnabled(distance_.has_value());
    auto* grid = static_cast<QGridLayout*>(grid_->layout());
    for (std::size_t i = 0; i < charts_.size(); ++i) {
        // A panel: the chart, with its export button in the corner.
        auto* panel = new QWidget(grid_);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* view = new QChartView(panel);
        view->setMinimumSize(420, 300);
        plot::ShowInView(view, charts_[i]);
        auto* button = new QToolButton(panel);
        button->setText(tr("Export %1\u2026").arg(QString::fromStdString(charts_[i].name)));
        button->setToolTip(tr("Save this chart as PNG, SVG or PDF"));
        // The index stays valid because the buttons are deleted and rebuilt whenever charts_
        // changes.
        connect(button, &QToolButton::clicked, this, [this, i] { chooseAndExport(i); });
        auto* bar = new QHBoxLayout;
        bar->addStretch(1);
        bar->addWidget(button);
        layout->addLayout(bar);
        layout->addWidget(view, 1);
        // Fills the grid row by row: chart 5 goes to row 2, column 1. Without correlation curves,
        // G starts at the top left.
        grid->addWidget(panel, int(i / 2), int(i % 2));
        views_.push_back(view);
    }
}

// Gives an empty text when the shown results have no correlation table.
QString CurvesTab::correlationCsv() const {
    return correlation_ ? ResultsTableAsCsv(*correlation_) : QString();
}

QString CurvesTab::distanceFunctionsCsv() const {
    return distance_ ? ResultsTableAsCsv(*distance_) : QString();
}

// Writes one chart at a fixed size, independent of the size on screen. An index past the end
// throws from at().
void CurvesTab::exportChart(std::size_t i, const QString& path) const {
    plot::SaveCharts({charts_.at(i)}, path.toStdString(), QSize(kExportWidth, kExportHeight));
}

// The image grows with the number of charts, so each panel keeps the same width and height.
void CurvesTab::exportAll(const QString& path) const {
    const QSize grid = plot::PanelGrid(charts_.size());
    plot::SaveCharts(charts_, path.toStdString(),
                     QSize(grid.width() * kPanelWidth, grid.height() * kPanelHeight));
}

// Serves both kinds of export button: kAll stands for the whole set and any other value is an
// index into charts_.
void CurvesTab::chooseAndExport(std::size_t i) {
    // The Export All button is enabled before the first show, so a click can arrive with nothing
    // to export.
    if (charts_.empty()) return;
    // kAll is tested before the lookup, as it is not a chart's index.
    const QString name = i == kAll ? tr("curves") : QString::fromStdString(charts_.at(i).name);
    QString selected;
    QString path = QFileDialog::getSaveFileName(
        this, i == kAll ? tr("Export all curves") : tr("Export the %1 chart").arg(name),
        lastFolder_ + QLatin1Char('/') + name + ".png",
        tr("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"), &selected);
    if (path.isEmpty()) return;
    // The ending is appended, not exchanged: "fig" with the SVG filter chosen becomes "fig.svg".
    // PNG is the fallback when the filter names neither of the other two.
    if (!plot::ImageFormatForPath(path.toStdString())) {
        // No known extension typed: take the one of the chosen filter.
        path += selected.contains(QLatin1String("svg"))   ? QStringLiteral(".svg")
                : selected.contains(QLatin1String("pdf")) ? QStringLiteral(".pdf")
                                                          : QStringLiteral(".png");
    }
    // Remembered before saving, so the next dialog opens in this folder even if the export fails.
    lastFolder_ = QFileInfo(path).absolutePath();
    try {
        if (i == kAll)
            exportAll(path);
        else
            exportChart(i, path);
    } catch (const std::exception& e) {
        // Export errors end here as a message box, since an exception must not pass out of a slot
        // into Qt's event loop.
        QMessageBox::warning(this, QStringLiteral("Korvale Error"),
                             QString::fromStdString(e.what()));
    }
}

}  // namespace korvale
