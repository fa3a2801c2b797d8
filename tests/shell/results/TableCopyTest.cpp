// The Statistics tab's tables copy their selection as tab-separated text
// (Ctrl+C and the context menu) and export as CSV.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTableWidget>
#include <cmath>
#include <stdexcept>

#include "io/ResultsReader.h"
#include "shell/results/TableCopy.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

// The table has no parent, so the caller owns it; the tests hold it in a unique_ptr. The items
// belong to the table once set, and the copy and export actions are later found among its children
// by object name.
QTableWidget* SmallTable() {
    auto* t = new QTableWidget(3, 3);
    t->setHorizontalHeaderLabels({"Statistic", "Value", "Envelope"});
    // Two cells are there for the CSV rules: "0.9, 1.1" holds a comma and must be quoted, and the
    // empty last cell must still leave its separator, giving `Quadrat,NA,`.
    const char* cells[3][3] = {{"Mean radius", "0.15", "0.1 to 0.2"},
                               {"Ordering index", "1.25", "0.9, 1.1"},
                               {"Quadrat", "NA", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t->setItem(r, c, new QTableWidgetItem(cells[r][c]));
    AddTableCopyActions(t);
    return t;
}

TEST(TableCopy, TheSelectionIsCopiedAsTabSeparatedText) {
    std::unique_ptr<QTableWidget> t(SmallTable());
    // The range is top, left, bottom, right with both ends included, so rows 0 and 1 of columns 0
    // and 1 are selected. The headings are not part of the copied text, and each row ends with a
    // newline, the last one too.
    t->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    EXPECT_EQ(SelectionAsTsv(*t), QStringLiteral("Mean radius\t0.15\nOrdering index\t1.25\n"));
    QAction* copy = t->findChild<QAction*>(QStringLiteral("copyCells"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_TRUE(t->actions().contains(copy));  // in the context menu
    // Triggering the action runs the same slot as the shortcut would, without a shown window or
    // keyboard focus.
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Mean radius\t0.15\nOrdering index\t1.25\n"));
    EXPECT_NE(t->findChild<QAction*>(QStringLiteral("exportTable")), nullptr);
}

TEST(TableCopy, TheWholeTableExportsAsCsv) {
    std::unique_ptr<QTableWidget> t(SmallTable());
    EXPECT_EQ(TableAsCsv(*t), QStringLiteral("Statistic,Value,Envelope\n"
                                             "Mean radius,0.15,0.1 to 0.2\n"
                                             "Ordering index,1.25,\"0.9, 1.1\"\n"
                                             "Quadrat,NA,\n"));
}

// A results table as CSV: headings as written, missing numbers NA; the file
// is written whole, and a folder that is not there is named.
TEST(TableCopy, AResultsTableSavesAsCsv) {
    ResultsTable t;
    t.headings = {"hDistance(cm)", "PCF", "PCF, Min"};
    // The NAN must come out as NA, and 1.0 / 3 fixes the precision at twelve significant digits.
    t.columns = {{0.1, 0.2}, {1.25, NAN}, {0.5, 1.0 / 3}};
    const QString csv = ResultsTableAsCsv(t);
    EXPECT_EQ(csv, QStringLiteral("hDistance(cm),PCF,\"PCF, Min\"\n"
                                  "0.1,1.25,0.5\n"
                                  "0.2,NA,0.333333333333\n"));
    testing::TempDir dir;
    const QString path = QString::fromStdString(dir.file("curves.csv"));
    WriteCsvFile(path, csv);
    EXPECT_EQ(QString::fromStdString(testing::TempDir::read(path.toStdString())), csv);
    const QString nowhere = QString::fromStdString(dir.file("no/such/folder.csv"));
    try {
        WriteCsvFile(nowhere, csv);
        // Reached only if the write returns normally; ADD_FAILURE records the failure without
        // throwing, so the handler below is not entered.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), nowhere.toStdString() + " cannot be written.");
    }
}

}  // namespace
}  // namespace korvale
