/*
 * Lets the user set import options, shows what the source yields under them, and writes the result
 * as an Integrate file. A change to an option restarts a short timer, whose timeout calls
 * refresh(); that reads the source on a separate thread and posts the outcome back to the GUI
 * thread, where showOutcome fills the preview and keeps the dataset. Import writes that kept
 * dataset without reading the source again, so the button is enabled only while there is one. At
 * most one read runs at a time.
 */
#include "shell/ImportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "import/Import.h"
#include "import/Units.h"

namespace korvale {

namespace {

// Limits the table alone: the count in the summary and the file written cover all the crystals
// read.
constexpr int kPreviewRows = 10;

QString Decimal(double v) { return QString::fromStdString(ShortestDecimal(v)); }

}  // namespace

ImportDialog::ImportDialog(const QString& source, QWidget* parent)
    : QDialog(parent),
      source_(source),
      output_(QString::fromStdString(DefaultIntegratePath(source.toStdString()))) {
    setWindowTitle(QStringLiteral("Import %1").arg(QFileInfo(source).fileName()));
    // The dialog deletes itself when closed, so it has to be created with new, and its creator
    // must not use a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    form->addRow(QStringLiteral("Source:"), new QLabel(source, this));

    voxelSize = new QLineEdit(this);
    voxelSize->setPlaceholderText(QStringLiteral("from the file (S or SX,SY,SZ)"));
    form->addRow(QStringLiteral("Voxel size:"), voxelSize);
    unit = new QComboBox(this);
    // The item's data, not its label, is what options() reads: an empty string here leaves the
    // unit to the file.
    unit->addItem(QStringLiteral("from the file"), QString());
    for (const char* u : {"um", "mm", "cm", "m"})
        unit->addItem(QString::fromLatin1(u), QString::fromLatin1(u));
    form->addRow(QStringLiteral("Unit:"), unit);
    minVoxels = new QSpinBox(this);
    // The range excludes negative values, which the cast to an unsigned type in options() would
    // turn into huge ones.
    minVoxels->setRange(0, 1 << 30);
    form->addRow(QStringLiteral("Drop labels of fewer voxels than:"), minVoxels);
    dropBorder = new QCheckBox(QStringLiteral("Drop labels touching the image's faces"), this);
    form->addRow(QString(), dropBorder);
    region = new QComboBox(this);
    // options() goes by position: index 1 means the hull, so a new entry must not shift these two.
    region->addItem(QStringLiteral("the image's box"));
    region->addItem(QStringLiteral("the convex hull (no bounds)"));
    form->addRow(QStringLiteral("Region:"), region);

    // Columns of a table Korvale does not recognise.
    xColumn = new QLineEdit(this);
    yColumn = new QLineEdit(this);
    zColumn = new QLineEdit(this);
    sizeColumn = new QLineEdit(this);
    sizeKind = new QComboBox(this);
    // The order is tied to options(), which maps index 0 to the radius column, 1 to the diameter
    // column and anything else to the volume column.
    sizeKind->addItems(
        {QStringLiteral("radius"), QStringLiteral("diameter"), QStringLiteral("volume")});
    auto* named = new QHBoxLayout;
    for (auto [label, edit] : {std::pair{"x", xColumn}, {"y", yColumn}, {"z", zColumn}}) {
        named->addWidget(new QLabel(QString::fromLatin1(label), this));
        named->addWidget(edit);
    }
    named->addWidget(sizeKind);
    named->addWidget(sizeColumn);
    form->addRow(QStringLiteral("Table columns (optional):"), named);

    summary = new QLabel(this);
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary);
    columns = new QPlainTextEdit(this);
    columns->setReadOnly(true);
    columns->setMaximumHeight(110);
    layout->addWidget(columns);
    preview = new QTableWidget(0, 5, this);
    preview->setHorizontalHeaderLabels({QStringLiteral("label"), QStringLiteral("x (cm)"),
                                        QStringLiteral("y (cm)"), QStringLiteral("z (cm)"),
                                        QStringLiteral("r (cm)")});
    preview->verticalHeader()->setVisible(false);
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(preview);

    replace = new QCheckBox(
        QStringLiteral("Replace the existing %1").arg(QFileInfo(output_).fileName()), this);
    replace->setVisible(QFileInfo::exists(output_));
    layout->addWidget(replace);
    buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // updateImportButton finds this button by its AcceptRole. The role also makes a click emit
    // accepted, which leads to importNow rather than straight to closing the dialog.
    buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportDialog::importNow);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The preview follows the options, once typing pauses.
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(300);
    connect(settle, &QTimer::timeout, this, &ImportDialog::refresh);
    // Starting a running timer begins its interval anew: three keys typed 100 ms apart cause one
    // read, 300 ms after the last of them.
    auto later = [settle] { settle->start(); };
    for (QLineEdit* edit : {voxelSize, xColumn, yColumn, zColumn, sizeColumn})
        connect(edit, &QLineEdit::textChanged, this, later);
    for (QComboBox* box : {unit, region, sizeKind})
        connect(box, &QComboBox::currentIndexChanged, this, later);
    connect(minVoxels, &QSpinBox::valueChanged, this, later);
    connect(dropBorder, &QCheckBox::toggled, this, later);
    // Replacing affects only whether Import may be pressed, so no new read is needed.
    connect(replace, &QCheckBox::toggled, this, &ImportDialog::updateImportButton);
    resize(720, 560);
    // The first read starts at once with the default options, so a preview comes without any
    // input.
    refresh();
}

// Closing the dialog during a long read therefore blocks the GUI thread until that read ends.
ImportDialog::~ImportDialog() {
    // A read in progress holds no pointer to the dialog; it is waited for
    // so that it does not outlive the program.
    if (reader_) reader_->wait();
}

ImportOptions ImportDialog::options() const {
    ImportOptions o;
    const QString size = voxelSize->text().trimmed();
    // Text that is not a voxel size makes this throw std::invalid_argument, which refresh() turns
    // into a message; other callers have to expect it too.
    if (!size.isEmpty()) o.voxelSize = ParseVoxelSize(size.toStdString());
    o.unit = unit->currentData().toString().toStdString();
    o.minVoxels = static_cast<std::uint64_t>(minVoxels->value());
    o.dropBorderLabels = dropBorder->isChecked();
    o.hullRegion = region->currentIndex() == 1;
    const bool named =
        !xColumn->text().trimmed().isEmpty() || !yColumn->text().trimmed().isEmpty() ||
        !zColumn->text().trimmed().isEmpty() || !sizeColumn->text().trimmed().isEmpty();
    // One filled field is enough to pass on all four, blanks included. With "diameter" chosen and
    // "d" typed as the size column, diameterColumn becomes "d" and the other two size columns keep
    // their defaults.
    if (named) {
        o.xColumn = xColumn->text().trimmed().toStdString();
        o.yColumn = yColumn->text().trimmed().toStdString();
        o.zColumn = zColumn->text().trimmed().toStdString();
        const std::string column = sizeColumn->text().trimmed().toStdString();
        (sizeKind->currentIndex() == 0   ? o.radiusColumn
         : sizeKind->currentIndex() == 1 ? o.diameterColumn
                                         : o.volumeColumn) = column;
    }
    return o;
}

void ImportDialog::refresh() {
    // However many changes arrive during a read, they set one flag and lead to one further read,
    // which takes the options as they stand by then.
    if (reader_) {
        readAgain_ = true;
        return;
    }
    const int generation = ++generation_;
    summary->setText(QStringLiteral("Reading %1…").arg(QFileInfo(source_).fileName()));
    // Dropping the old dataset disables Import, so a file cannot be written from options that have
    // since been changed while the new read is under way.
    dataset_.reset();
    updateImportButton();
    Outcome parsed;
    ImportOptions o;
    try {
        // The controls are read here because widgets belong to the GUI thread; the reader gets
        // copies of the path and the options.
        o = options();
    } catch (const std::invalid_argument& e) {
        parsed.error = QStringLiteral("Voxel size: %1").arg(QString::fromStdString(e.what()));
        showOutcome(generation, parsed);
        return;
    }
    const std::string path = source_.toStdString();
    QPointer<ImportDialog> self(this);
    reader_ = QThread::create([self, generation, path, o] {
        Outcome outcome;
        try {
            outcome.dataset = ReadImportSource(path, o);
        } catch (const std::exception& e) {
            // An exception must not leave the thread's function, as that would end the program, so
            // it travels back as text.
            outcome.error = QString::fromStdString(e.what());
        }
        // Posted to the application object, which outlives the dialog; the QPointer is tested on
        // the GUI thread, where the dialog is also destroyed, so it cannot vanish between the test
        // and the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, outcome] {
                if (self) self->showOutcome(generation, outcome);
            },
            Qt::QueuedConnection);
    });
    connect(reader_, &QThread::finished, this, [this] {
        reader_->deleteLater();
        // Cleared before refresh() is called, which would otherwise take the read for still
        // running and merely set the flag again.
        reader_ = nullptr;
        if (readAgain_) {
            readAgain_ = false;
            refresh();
        }
    });
    reader_->start();
}

void ImportDialog::showOutcome(int generation, const Outcome& outcome) {
    // Drops an outcome that belongs to an earlier refresh than the latest one.
    if (generation != generation_) return;
    preview->setRowCount(0);
    columns->clear();
    if (!outcome.dataset) {
        // The message is put inside markup, so characters such as "<" in a path or reason are
        // escaped to show as typed.
        summary->setText(QStringLiteral("<span style=\"color:#b00020\">%1</span>")
                             .arg(outcome.error.toHtmlEscaped()));
        dataset_.reset();
        updateImportButton();
        return;
    }
    const ImportedDataset& d = *outcome.dataset;
    QString text = QStringLiteral("%1: %2 crystal%3. %4.")
                       .arg(QString::fromStdString(d.kind))
                       .arg(d.crystals.size())
                       .arg(d.crystals.size() == 1 ? QString() : QStringLiteral("s"))
                       .arg(QString::fromStdString(d.conversion));
    if (d.voxelSize)
        text += QStringLiteral(" Voxel size %1 %2.")
                    .arg(QString::fromStdString(VoxelSizeText(*d.voxelSize)),
                         QString::fromStdString(d.unit));
    text += d.boxHigh ? QStringLiteral(" Region: the image's box, 0 to %1 x %2 x %3 cm.")
                            .arg(Decimal((*d.boxHigh)[0]), Decimal((*d.boxHigh)[1]),
                                 Decimal((*d.boxHigh)[2]))
                      : QStringLiteral(" Region: the convex hull of the centres.");
    summary->setText(text.toHtmlEscaped());
    QStringList lines;
    for (const std::string& c : d.columns) lines << QString::fromStdString(c);
    for (const std::string& c : d.dropped)
        lines << QStringLiteral("Dropped: ") + QString::fromStdString(c);
    columns->setPlainText(lines.join(QLatin1Char('\n')));
    // The minimum is taken before narrowing to int, so a huge count cannot overflow: 25000
    // crystals give 10 rows, 4 give 4.
    const int rows = static_cast<int>(std::min<std::size_t>(d.crystals.size(), kPreviewRows));
    preview->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const ImportedCrystal& c = d.crystals[static_cast<std::size_t>(r)];
        const QString cells[] = {QString::number(c.label), Decimal(c.x), Decimal(c.y), Decimal(c.z),
                                 Decimal(c.r)};
        for (int col = 0; col < 5; ++col)
            preview->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    dataset_ = outcome.dataset;
    updateImportButton();
}

void ImportDialog::updateImportButton() {
    QPushButton* button = nullptr;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            button = qobject_cast<QPushButton*>(b);
    if (!button) return;
    // The disk is asked on each call, so an existing output file blocks Import until the replace
    // box is ticked.
    const bool blocked = QFileInfo::exists(output_) && !replace->isChecked();
    // A read that succeeded but found no crystals leaves Import disabled as well.
    button->setEnabled(dataset_.has_value() && !dataset_->crystals.empty() && !blocked);
}

void ImportDialog::importNow() {
    if (!dataset_) return;
    try {
        // On failure the dialog stays open with its dataset kept, so the user can try again, for
        // instance after ticking the replace box.
        WriteImportedIntegrate(*dataset_, output_.toStdString(), replace->isChecked());
    } catch (const std::exception& e) {
        summary->setText(QStringLiteral("<span style=\"color:#b00020\">%1</span>")
                             .arg(QString::fromStdString(e.what()).toHtmlEscaped()));
        return;
    }
    // Sent before accept(), while the dialog is still open, because accepting it also sets off its
    // deletion.
    emit imported(output_);
    accept();
}

}  // namespace korvale
