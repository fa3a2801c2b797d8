#pragma once
// Copying and exporting the results window's tables: the selected cells as
// tab-separated text (Ctrl+C and the context menu's Copy), and the whole
// table as CSV (the context menu's Export table…).
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTableWidget;
class QWidget;

namespace korvale {

struct ResultsTable;

// A heading row and the rows below it as CSV (fields quoted when needed).
QString CsvText(const QStringList& headings, const std::vector<QStringList>& rows);
// A table of the results files: its headings as written, missing numbers NA.
QString ResultsTableAsCsv(const ResultsTable& table);
// Writes the text to path (UTF-8); throws std::runtime_error naming the file.
void WriteCsvFile(const QString& path, const QString& text);
// Asks for a .csv file name (suggested: name in folder), then writes the
// text made by csv; a failure is shown in an alert.
void ChooseAndSaveCsv(QWidget* parent, const QString& title, const QString& suggested,
                      const std::function<QString()>& csv);

// The selected cells, rows by LF and columns by tabs, over the rectangle
// that holds the selection (cells outside it but inside left empty).
QString SelectionAsTsv(const QTableWidget& table);
// The whole table with its heading row as CSV (fields quoted when needed).
QString TableAsCsv(const QTableWidget& table);
// Adds Copy (Ctrl+C) and Export table… to the table's context menu.
void AddTableCopyActions(QTableWidget* table);

}  // namespace korvale
