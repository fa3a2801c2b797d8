/*
 * Turns table contents into text for the clipboard or for a CSV file. The two CSV builders, one
 * for a widget and one for a results table, reduce their source to headings and rows of strings
 * and meet in CsvText, which does the quoting. Saving goes from the file dialog through the text
 * builder to the writer, whose exception ends in a message box. The context menu's actions start
 * these paths and read the widget only when triggered.
 */
#include "shell/results/TableCopy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "io/ResultsReader.h"

namespace korvale {

namespace {

// A cell that was never given an item has a null pointer here and counts as empty text.
QString CellText(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* item = table.item(row, column);
    return item ? item->text() : QString();
}

// A comma, quote or line feed inside a field would be read as structure, so such a field is
// wrapped in quotes and its own quotes are doubled: say "hi" becomes "say ""hi""".
QString CsvField(QString text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

QString SelectionAsTsv(const QTableWidget& table) {
    const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
    if (ranges.isEmpty()) return {};
    int top = ranges[0].topRow(), bottom = ranges[0].bottomRow();
    int left = ranges[0].leftColumn(), right = ranges[0].rightColumn();
    // Ctrl-clicking can leave several separate ranges, so the rectangle grows until it holds them
    // all.
    for (const QTableWidgetSelectionRange& r : ranges) {
        top = std::min(top, r.topRow());
        bottom = std::max(bottom, r.bottomRow());
        left = std::min(left, r.leftColumn());
        right = std::max(right, r.rightColumn());
    }
    QString text;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            // The tab is written for unselected cells too, which keeps the columns aligned. With
            // only a at (0,0) and b at (1,1) selected, the text is a, tab, LF, tab, b, LF.
            if (column > left) text += QLatin1Char('\t');
            const QTableWidgetItem* item = table.item(row, column);
            if (item && item->isSelected()) text += item->text();
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString CsvText(const QStringList& headings, const std::vector<QStringList>& rows) {
    QString text;
    auto line = [&text](const QStringList& fields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0) text += QLatin1Char(',');
            text += CsvField(fields[i]);
        }
        text += QLatin1Char('\n');
    };
    line(headings);
    for (const QStringList& row : rows) line(row);
    return text;
}

QString TableAsCsv(const QTableWidget& table) {
    QStringList headings;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QTableWidgetItem* heading = table.horizontalHeaderItem(column);
        headings << (heading ? heading->text() : QString());
    }
    std::vector<QStringList> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << CellText(table, row, column);
        rows.push_back(cells);
    }
    return CsvText(headings, rows);
}

QString ResultsTableAsCsv(const ResultsTable& table) {
    QStringList headings;
    for (const std::string& h : table.headings) headings << QString::fromStdString(h);
    std::vector<QStringList> rows(table.rowCount());
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (const std::vector<double>& column : table.columns) {
            // A column shorter than the table is filled up with NAN, which the next step writes as
            // NA.
            const double v = row < column.size() ? column[row] : NAN;
            // As many digits as the file's text can hold; R and pandas read NA.
            rows[row] << (std::isfinite(v) ? QString::number(v, 'g', 12) : QStringLiteral("NA"));
        }
    return CsvText(headings, rows);
}

void WriteCsvFile(const QString& path, const QString& text) {
    QFile file(path);
    // The flush pushes buffered bytes out while a failure can still be reported; the destructor
    // could not throw it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 ||
        !file.flush())
        throw std::runtime_error(QObject::tr("%1 cannot be written.").arg(path).toStdString());
}

// The csv callback runs only once a name is chosen, so a cancelled dialog builds no text.
void ChooseAndSaveCsv(QWidget* parent, const QString& title, const QString& suggested,
                      const std::function<QString()>& csv) {
    QString path =
        QFileDialog::getSaveFileName(parent, title, suggested, QObject::tr("CSV (*.csv)"));
    if (path.isEmpty()) return;
    // The ending is checked without regard to case: radii becomes radii.csv, while radii.CSV stays
    // as it is.
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
    try {
        WriteCsvFile(path, csv());
    } catch (const std::exception& e) {
        QMessageBox::warning(parent, title, QString::fromStdString(e.what()));
    }
}

// Call this once per table: a second call would add both actions again, and two actions with the
// same shortcut on one widget are ambiguous to Qt.
void AddTableCopyActions(QTableWidget* table) {
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QObject::tr("Copy"), table);
    copy->setObjectName(QStringLiteral("copyCells"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut answers only while this table has the focus, so several tables in one window
    // can each have their own.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, table,
                     [table] { QApplication::clipboard()->setText(SelectionAsTsv(*table)); });
    table->addAction(copy);
    auto* save = new QAction(QObject::tr("Export table\u2026"), table);
    save->setObjectName(QStringLiteral("exportTable"));
    QObject::connect(save, &QAction::triggered, table, [table] {
        ChooseAndSaveCsv(table, QObject::tr("Export table"), QString(),
                         [table] { return TableAsCsv(*table); });
    });
    table->addAction(save);
}

}  // namespace korvale
