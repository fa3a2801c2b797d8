#include "shell/results/TableCopy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTableWidget>
#include <algorithm>

namespace korvale {

namespace {

QString CellText(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* item = table.item(row, column);
    return item ? item->text() : QString();
}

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
    for (const QTableWidgetSelectionRange& r : ranges) {
        top = std::min(top, r.topRow());
        bottom = std::max(bottom, r.bottomRow());
        left = std::min(left, r.leftColumn());
        right = std::max(right, r.rightColumn());
    }
    QString text;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (column > left) text += QLatin1Char('\t');
            const QTableWidgetItem* item = table.item(row, column);
            if (item && item->isSelected()) text += item->text();
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString TableAsCsv(const QTableWidget& table) {
    QString text;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QTableWidgetItem* heading = table.horizontalHeaderItem(column);
        if (column > 0) text += QLatin1Char(',');
        text += CsvField(heading ? heading->text() : QString());
    }
    text += QLatin1Char('\n');
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            if (column > 0) text += QLatin1Char(',');
            text += CsvField(CellText(table, row, column));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void AddTableCopyActions(QTableWidget* table) {
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QObject::tr("Copy"), table);
    copy->setObjectName(QStringLiteral("copyCells"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, table,
                     [table] { QApplication::clipboard()->setText(SelectionAsTsv(*table)); });
    table->addAction(copy);
    auto* save = new QAction(QObject::tr("Export table\u2026"), table);
    save->setObjectName(QStringLiteral("exportTable"));
    QObject::connect(save, &QAction::triggered, table, [table] {
        const QString path = QFileDialog::getSaveFileName(table, QObject::tr("Export table"),
                                                          QString(), QObject::tr("CSV (*.csv)"));
        if (path.isEmpty()) return;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(TableAsCsv(*table).toUtf8()) < 0)
            QMessageBox::warning(table, QObject::tr("Export table"),
                                 QObject::tr("%1 cannot be written.").arg(path));
    });
    table->addAction(save);
}

}  // namespace korvale
