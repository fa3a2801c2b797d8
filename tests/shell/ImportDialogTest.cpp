// The import dialog: a dropped table opens it, it shows the recognised
// columns, the count and the first crystals, says what is wrong while the
// options do not fit, and Import writes the Integrate file that joins the
// datasets of the next run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include "ShellTestSupport.h"
#include "shell/ImportDialog.h"
#include "shell/SettingsWindow.h"

namespace korvale {
namespace {

using testing::ControllerFixture;
using testing::WaitUntil;

// Drives the dialog through its widgets, inside a full controller whose main window holds the
// dataset list. Tables and Integrate files share the fixture's temporary folder.
class ImportDialogTest : public ::testing::Test, public ControllerFixture {
  protected:
    // Writes n rows whose first centroid and area grow with the label: row 2 is 2,2,3,16. The
    // columns carry no unit or voxel size, so the dialog has to be given both before it can
    // convert them.
    QString table(int n) {
        std::string text = "label,centroid-0,centroid-1,centroid-2,area\n";
        for (int i = 1; i <= n; ++i)
            text += std::to_string(i) + "," + std::to_string(i) + ",2,3," + std::to_string(8 * i) +
                    "\n";
        return QString::fromStdString(dir.write("objects.csv", text));
    }
    // The condition stores the pointer as it tests it, so the result stays null if no dialog turns
    // up as a child of the main window. Callers assert on it.
    ImportDialog* openDialog() {
        ImportDialog* found = nullptr;
        WaitUntil([&] { return (found = controller->mainWindow()->findChild<ImportDialog*>()); });
        return found;
    }
    QPushButton* importButton(ImportDialog* d) {
        for (QAbstractButton* b : d->buttons->buttons())
            if (b->text() == QStringLiteral("Import")) return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    // Collects the paths kept as item data, not the visible text; an item without such data is not
    // counted as a dataset.
    QStringList listed() {
        QStringList paths;
        auto* list =
            controller->mainWindow()->findChild<QListWidget*>(QStringLiteral("datasetList"));
        for (int i = 0; i < list->count(); ++i) {
            const QVariant path = list->item(i)->data(Qt::UserRole);
            if (path.isValid()) paths << path.toString();
        }
        return paths;
    }
};

TEST_F(ImportDialogTest, ADroppedTableIsPreviewedAndImportedIntoTheDatasets) {
    const QString source = table(12);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(source)});
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event goes in through QObject, where event() is public; in QWidget it is protected. The
    // call is virtual, so the window's own handler still runs, and it returns before data goes out
    // of scope.
    static_cast<QObject&>(*controller->mainWindow()).event(&drop);
    ImportDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(listed().isEmpty());  // the table itself is no dataset

    // A voxel table without a voxel size: the dialog says which option to give.
    ASSERT_TRUE(WaitUntil([&] { return dialog->summary->text().contains("--voxel-size"); }))
        << dialog->summary->text().toStdString();
    EXPECT_FALSE(importButton(dialog)->isEnabled());

    dialog->voxelSize->setText(QStringLiteral("2.5"));
    dialog->unit->setCurrentText(QStringLiteral("um"));
    dialog->refresh();
    // The preview may become ready only after refresh() has returned, so its texts are read once
    // previewReady() holds.
    ASSERT_TRUE(WaitUntil([&] { return dialog->previewReady(); }));
    EXPECT_TRUE(dialog->summary->text().contains("scikit-image regionprops_table: 12 crystals"))
        << dialog->summary->text().toStdString();
    EXPECT_TRUE(dialog->summary->text().contains("Voxel size 2.5 um"));
    EXPECT_TRUE(dialog->columns->toPlainText().contains("x: centroid-2 (voxel index)"));
    // The table has 12 rows, but only the first ten are previewed.
    EXPECT_EQ(dialog->preview->rowCount(), 10);
    // The half moves the index to the middle of its voxel: 3.5 * 2.5 um = 8.75 um, which is
    // 0.000875 cm.
    EXPECT_EQ(dialog->preview->item(0, 1)->text(),
              QStringLiteral("0.000875"));  // (3 + 0.5) * 2.5 um

    ASSERT_TRUE(importButton(dialog)->isEnabled());
    importButton(dialog)->click();
    // Made absolute because the list is searched for exactly this string.
    const QString written =
        QFileInfo(QString::fromStdString(dir.file("objects.Int"))).absoluteFilePath();
    ASSERT_TRUE(WaitUntil([&] { return listed().contains(written); }))
        << listed().join(",").toStdString();
    EXPECT_TRUE(QFile::exists(written));
}

TEST_F(ImportDialogTest, AnExistingIntegrateFileIsReplacedOnlyWhenAsked) {
    const QString source = table(3);
    dir.write("objects.Int", "earlier\n");
    // Created directly, without the main window as parent, so the test owns it. The QPointer turns
    // null if Qt deletes the dialog first, which keeps the final delete harmless.
    QPointer<ImportDialog> dialog = new ImportDialog(source);
    dialog->voxelSize->setText(QStringLiteral("1"));
    dialog->unit->setCurrentText(QStringLiteral("mm"));
    dialog->refresh();
    ASSERT_TRUE(WaitUntil([&] { return dialog->previewReady(); }));
    // The preview is ready and the voxel size is given, so only the existing objects.Int can be
    // holding Import back; ticking replace enables it at once.
    EXPECT_FALSE(importButton(dialog)->isEnabled());
    dialog->replace->setChecked(true);
    EXPECT_TRUE(importButton(dialog)->isEnabled());
    QString imported;
    QObject::connect(dialog, &ImportDialog::imported, [&](const QString& p) { imported = p; });
    // The imported signal has to arrive during this call, since the path is checked next without
    // running the event loop.
    dialog->importNow();
    EXPECT_EQ(imported, QString::fromStdString(dir.file("objects.Int")));
    EXPECT_NE(testing::TempDir::read(dir.file("objects.Int")), "earlier\n");
    delete dialog;  // closed, its deletion was only scheduled
}

}  // namespace
}  // namespace korvale
