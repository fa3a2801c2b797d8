#pragma once
// Copying and exporting the results window's tables: the selected cells as
// tab-separated text (Ctrl+C and the context menu's Copy), and the whole
// table as CSV (the context menu's Export table…).
#include <QString>

class QTableWidget;

namespace korvale {

// The selected cells, rows by LF and columns by tabs, over the rectangle
// that holds the selection (cells outside it but inside left empty).
QString SelectionAsTsv(const QTableWidget& table);
// The whole table with its heading row as CSV (fields quoted when needed).
QString TableAsCsv(const QTableWidget& table);
// Adds Copy (Ctrl+C) and Export table… to the table's context menu.
void AddTableCopyActions(QTableWidget* table);

}  // namespace korvale
