#pragma once
// The import of an object table or a label image in the desktop program: the
// recognised columns, the voxel size and unit, a preview of the first
// crystals and their count, the options of `korvale import`, and Import,
// which writes the Integrate file beside the source and hands it on.
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

#include "import/ImportedDataset.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QThread;

namespace korvale {

class ImportDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ImportDialog(const QString& source, QWidget* parent = nullptr);
    ~ImportDialog() override;

    // The options as the controls stand (also for the tests).
    ImportOptions options() const;
    // The file Import writes: <source stem>.Int beside the source.
    const QString& outputPath() const { return output_; }
    // Reads the source again with the current options, off the GUI thread;
    // the preview follows when the read ends.
    void refresh();
    // Writes the Integrate file (when the last read succeeded); emits
    // imported and closes, or shows why it could not.
    void importNow();
    bool previewReady() const { return dataset_.has_value(); }

    // The controls, for the tests.
    QLineEdit* voxelSize = nullptr;
    QComboBox* unit = nullptr;
    QSpinBox* minVoxels = nullptr;
    QCheckBox* dropBorder = nullptr;
    QComboBox* region = nullptr;
    QCheckBox* replace = nullptr;
    QLineEdit *xColumn = nullptr, *yColumn = nullptr, *zColumn = nullptr, *sizeColumn = nullptr;
    QComboBox* sizeKind = nullptr;
    QLabel* summary = nullptr;  // kind, count, voxel size, region, or the error
    QPlainTextEdit* columns = nullptr;
    QTableWidget* preview = nullptr;
    QDialogButtonBox* buttons = nullptr;

  signals:
    // The Integrate file was written.
    void imported(const QString& integratePath);

  private:
    struct Outcome {
        std::optional<ImportedDataset> dataset;
        QString error;
    };
    void showOutcome(int generation, const Outcome& outcome);
    void updateImportButton();

    QString source_;
    QString output_;
    std::optional<ImportedDataset> dataset_;
    int generation_ = 0;
    QThread* reader_ = nullptr;  // the read in progress, if any
    bool readAgain_ = false;     // the options changed during it
};

}  // namespace korvale
