/*
 * Fills the statistics tab from one set of results. show() writes the global tests, then a row for
 * each single-scale statistic with its value, envelope and verdict, then the deciles, and last a
 * summary from the verdicts it counted on the way. JudgeAgainstEnvelope decides each verdict, and
 * ColourOf turns its place into the row's background. The helpers at the top only make text and
 * cells, with missing numbers and failures put into words. showRegion() sets its own label and can
 * be called before or after show().
 */
#include "shell/results/StatisticsTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "io/StatisticMeanings.h"
#include "shell/results/GlobalTestSentences.h"
#include "shell/results/TableCopy.h"

namespace korvale {

namespace {

// NaN stands for a missing number and is shown as a dash. Others get six significant digits, so
// 0.12345678 becomes 0.123457.
QString Number(double v) {
    if (std::isnan(v)) return QStringLiteral("\u2013");
    return QString::number(v, 'g', 6);
}

// Whether it was calculated is asked first, so a leftover value is not shown as a result. A count
// keeps its own text, since Number would turn 1234567 into 1.23457e+06.
QString ValueText(const SingleScaleLine& line) {
    if (!line.calculated) return QStringLiteral("not calculated");
    if (line.isCount) return QString::fromStdString(line.text);
    return Number(line.value);
}

QString EnvelopeText(const SingleScaleLine& line) {
    if (line.envelope == EnvelopeKind::Limits) {
        // Only when both limits are missing is it put down to no simulations; a single missing
        // limit shows as a dash beside the other.
        if (std::isnan(line.envMin) && std::isnan(line.envMax))
            return QStringLiteral("no simulations");
        return QStringLiteral("%1 to %2").arg(Number(line.envMin), Number(line.envMax));
    }
    if (line.envelope == EnvelopeKind::MeanSD) {
        if (std::isnan(line.envMean) && std::isnan(line.envSD))
            return QStringLiteral("no simulations");
        // This shows one SD, while the verdict is judged on two: mean 1.2 and SD 0.1 read as 1.2 ±
        // 0.1 here but are judged against 1 to 1.4.
        return QStringLiteral("%1 \u00b1 %2 (SD)").arg(Number(line.envMean), Number(line.envSD));
    }
    return {};
}

// Leaving out the editable flag makes the cell read-only, while it can still be selected for
// copying.
QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The global tests beside the results, a sentence a line, or what keeps them
// away.
void ShowGlobalTests(const ResultsData& results, QLabel* label) {
    QStringList lines;
    // An exception becomes a line of text, so show() goes on to fill the tables. Lines added
    // before it was thrown are kept.
    try {
        std::string leftOut;
        const std::optional<GlobalTestsReport> report = ReadGlobalTestsBeside(results, &leftOut);
        if (!leftOut.empty())
            lines << QObject::tr("The global tests are not shown: %1")
                         .arg(QString::fromStdString(leftOut));
        if (report)
            for (const std::string& s : GlobalTestSentences(*report))
                lines << QString::fromStdString(s);
        // The note is asked for even without a report, which is then passed as null.
        const std::string note = NoGlobalTestsNote(results, report ? &*report : nullptr);
        if (!note.empty()) lines << QString::fromStdString(note);
    } catch (const std::exception& e) {
        lines << QObject::tr("The global tests cannot be shown: %1")
                     .arg(QString::fromStdString(e.what()));
    }
    label->setText(lines.join(QLatin1Char('\n')));
    label->setVisible(!lines.isEmpty());
}

}  // namespace

// Without an envelope the colour is an invalid QColor; show() tests the place first and leaves
// such rows with their plain background.
QColor StatisticsTab::ColourOf(StatisticVerdict::Place place) {
    switch (place) {
        case StatisticVerdict::Place::Below:
            return QColor(0xcf, 0xe0, 0xfc);
        case StatisticVerdict::Place::Inside:
            return QColor(0xd9, 0xf2, 0xd9);
        case StatisticVerdict::Place::Above:
            return QColor(0xfd, 0xdc, 0xc4);
        case StatisticVerdict::Place::NoEnvelope:
            break;
    }
    return QColor();
}

void StatisticsTab::showRegion(const QString& text) { region_->setText(text); }

StatisticsTab::StatisticsTab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    region_ = new QLabel(this);
    region_->setWordWrap(true);
    region_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(region_);
    globalTests_ = new QLabel(this);
    globalTests_->setWordWrap(true);
    globalTests_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(globalTests_);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    auto* row = new QHBoxLayout;
    // The headings must stand in the order of the column constants that show() fills by:
    // kStatistic, kValue, kEnvelope, kVerdict.
    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels(
        {tr("Statistic"), tr("Value"), tr("Envelope"), tr("Against the envelope")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Background colour carries the verdict here, and striped rows could be mistaken for it.
    table_->setAlternatingRowColors(false);
    table_->setWordWrap(false);
    row->addWidget(table_, 4);
    deciles_ = new QTableWidget(0, 2, this);
    deciles_->setHorizontalHeaderLabels({tr("Decile"), tr("Radius (cm)")});
    deciles_->verticalHeader()->hide();
    deciles_->horizontalHeader()->setStretchLastSection(true);
    row->addWidget(deciles_, 1);
    AddTableCopyActions(table_);
    AddTableCopyActions(deciles_);
    layout->addLayout(row, 1);
}

// It can be called again for other results: setItem deletes the cell it replaces, and each row
// gets new items, so no colour or tooltip of earlier results remains.
void StatisticsTab::show(const ResultsData& results) {
    ShowGlobalTests(results, globalTests_);
    table_->setRowCount(int(results.singleScale.size()));
    int below = 0, inside = 0, above = 0;
    bool meanSD = false;
    for (std::size_t i = 0; i < results.singleScale.size(); ++i) {
        const SingleScaleLine& line = results.singleScale[i];
        const int r = int(i);
        // The label with its unit; what it measures on hover.
        QTableWidgetItem* label =
            Item(QString::fromStdString(LabelWithUnit(line.label, line.quantity)));
        if (const StatisticMeaning* m = FindStatisticMeaning(line.quantity))
            label->setToolTip(QString::fromUtf8(m->meaning.data(), int(m->meaning.size())));
        table_->setItem(r, kStatistic, label);
        QTableWidgetItem* value = Item(ValueText(line));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, kValue, value);
        table_->setItem(r, kEnvelope, Item(EnvelopeText(line)));
        const StatisticVerdict v = JudgeAgainstEnvelope(line);
        QTableWidgetItem* verdict = Item(QString::fromStdString(v.words));
        if (v.place != StatisticVerdict::Place::NoEnvelope) {
            // Colours the cells left of the verdict, which have to be in the table already because
            // item() returns null for an empty cell. kVerdict must be the last column for this to
            // cover the whole row. The verdict's own cell is added further down, so it is coloured
            // through its pointer.
            for (int c = 0; c < kVerdict; ++c) table_->item(r, c)->setBackground(ColourOf(v.place));
            verdict->setBackground(ColourOf(v.place));
            if (line.envelope == EnvelopeKind::MeanSD) {
                meanSD = true;
                // The envelope column shows mean and SD, so the limits really used are given on
                // hover.
                verdict->setToolTip(tr("Envelope taken as mean \u00b1 2 SD: %1 to %2")
                                        .arg(Number(v.low), Number(v.high)));
            }
        }
        table_->setItem(r, kVerdict, verdict);
        // Rows without an envelope are in none of the three counts, so the sum tells whether
        // anything was judged.
        if (v.place == StatisticVerdict::Place::Below) ++below;
        if (v.place == StatisticVerdict::Place::Inside) ++inside;
        if (v.place == StatisticVerdict::Place::Above) ++above;
    }
    // The widths are measured from the cells, so this has to follow the loop.
    table_->resizeColumnsToContents();

    deciles_->setRowCount(int(results.deciles.size()));
    for (std::size_t i = 0; i < results.deciles.size(); ++i) {
        // Deciles are numbered from 1, while the vector starts at 0.
        deciles_->setItem(int(i), 0, Item(QString::number(i + 1)));
        QTableWidgetItem* v = Item(Number(results.deciles[i]));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        deciles_->setItem(int(i), 1, v);
    }
    deciles_->resizeColumnsToContents();

    const int sims = results.numSimulations();
    QString summary;
    // Nothing was judged. Zero simulations explains why; with any other number, including a
    // negative one, only the lack of envelopes is stated.
    if (below + inside + above == 0) {
        summary = sims == 0 ? tr("No envelope simulations were run (numEnvelopeRuns 0), so no "
                                 "statistic can be judged against an envelope.")
                            : tr("No statistic has an envelope to be judged against.");
    } else {
        // A negative number of simulations is not printed: the sentence then reads "of the random
        // simulations".
        summary = tr("Against the envelopes of %1 random simulations: %2 below, %3 inside, %4 "
                     "above.")
                      .arg(sims < 0 ? QStringLiteral("the") : QString::number(sims))
                      .arg(below)
                      .arg(inside)
                      .arg(above);
        // Added once, however many rows had such an envelope.
        if (meanSD)
            summary +=
                tr(" The file gives each envelope as mean and SD; the envelope is taken "
                   "as mean \u00b1 2 SD.");
    }
    summary_->setText(summary);
}

}  // namespace korvale
