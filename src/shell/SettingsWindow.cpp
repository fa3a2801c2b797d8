/*
 * Lays out the main window and passes what the user asks for on to others. Requests about
 * datasets, the holes file and the run do not change the display here; that happens when
 * showDatasets, showHolesFile, showRunOutcome or setBeginEnabled is called. Setting edits differ:
 * the editors write them to the store themselves, and the window only passes on changes to those
 * the shave rules depend on. The outcome of those rules comes back through applyShaveControls.
 */
#include "shell/SettingsWindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/ShaveRules.h"

namespace korvale {

SettingsWindow::SettingsWindow(SettingsStore& store, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Korvale"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    tabs_ = new QTabWidget(central);
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    panels_ = BuildSettingsPanels(tabs_, store);
    layout->addWidget(tabs_, 1);
    for (const auto& [key, editor] : panels_.editors) {
        connect(editor, &SettingEditor::problem, this, &SettingsWindow::showProblem);
        // The editor emits changed after the store is written, so the new value can already be
        // read there.
        if (key == "sampleShape" || key == "inflateBBox" || key == "keepAspectRatios")
            connect(editor, &SettingEditor::changed, this, &SettingsWindow::shaveRulesInputChanged);
    }

    shaveText_ = new QLabel(QStringLiteral(" "), central);
    shaveText_->setObjectName(QStringLiteral("shaveText"));
    shaveText_->setWordWrap(true);
    // Adding the label to the page's layout also moves it from central to that page. If the table
    // has no Shave group, it goes below the tabs instead, so it is always placed somewhere.
    if (auto it = panels_.pageHeaders.find(QStringLiteral("Shave"));
        it != panels_.pageHeaders.end())
        it->second->addWidget(shaveText_);
    else
        layout->addWidget(shaveText_);

    // A push button that says what the user asks for.
    auto button = [this](const QString& text, const char* name, QWidget* holder,
                         void (SettingsWindow::*intent)()) {
        auto* b = new QPushButton(text, holder);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, intent);
        return b;
    };

    auto* datasetsBox = new QGroupBox(QStringLiteral("Datasets"), central);
    auto* datasetsRow = new QHBoxLayout(datasetsBox);
    datasetList_ = new QListWidget(datasetsBox);
    datasetList_->setObjectName(QStringLiteral("datasetList"));
    datasetList_->setMaximumHeight(datasetList_->fontMetrics().height() * 5);
    clearDatasetsButton_ = button(QStringLiteral("Clear"), "clearDatasetsButton", datasetsBox,
                                  &SettingsWindow::clearDatasetsRequested);
    // One action serves the Delete key and the context menu.
    removeDatasetAction_ = new QAction(QStringLiteral("Remove"), datasetList_);
    removeDatasetAction_->setObjectName(QStringLiteral("removeDatasetAction"));
    removeDatasetAction_->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    // Limits the keys to when the list has the focus; otherwise Backspace could be taken from the
    // settings' text fields.
    removeDatasetAction_->setShortcutContext(Qt::WidgetShortcut);
    removeDatasetAction_->setEnabled(false);
    datasetList_->addAction(removeDatasetAction_);
    datasetList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The item is null when the list has no current row. The hint row from showDatasets has no
    // path under UserRole, which is how it is told from a dataset.
    connect(datasetList_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        removeDatasetAction_->setEnabled(item && item->data(Qt::UserRole).isValid());
    });
    connect(removeDatasetAction_, &QAction::triggered, this, [this] {
        // The signal carries the full path, since datasets in different folders may share the file
        // name shown. The row itself stays until showDatasets is called with the new list.
        if (QListWidgetItem* item = datasetList_->currentItem();
            item && item->data(Qt::UserRole).isValid())
            emit removeDatasetRequested(item->data(Qt::UserRole).toString());
    });
    datasetsRow->addWidget(datasetList_, 1);
    datasetsRow->addWidget(clearDatasetsButton_, 0, Qt::AlignTop);
    layout->addWidget(datasetsBox);
    // Must follow the creation of the list, the Clear button and the remove action: the call uses
    // the first two, and a change of current row uses the third.
    showDatasets({});

    auto* holesBox = new QGroupBox(QStringLiteral("Holes file"), central);
    auto* holesRow = new QHBoxLayout(holesBox);
    holesText_ = new QLabel(QStringLiteral("None selected."), holesBox);
    holesText_->setObjectName(QStringLiteral("holesText"));
    holesText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the width hint ignored, a long path is cut off in the label instead of forcing the
    // window wider.
    holesText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    holesRow->addWidget(holesText_, 1);
    holesRow->addWidget(button(QStringLiteral("Choose…"), "chooseHolesButton", holesBox,
                               &SettingsWindow::chooseHolesRequested));
    holesRow->addWidget(button(QStringLiteral("Remove"), "removeHolesButton", holesBox,
                               &SettingsWindow::removeHolesRequested));
    layout->addWidget(holesBox);

    auto* buttons = new QHBoxLayout;
    auto* restoreDefaults = button(QStringLiteral("Restore Defaults"), "restoreDefaultsButton",
                                   central, &SettingsWindow::restoreDefaultsRequested);
    beginButton_ =
        button(QStringLiteral("Begin"), "beginButton", central, &SettingsWindow::beginRequested);
    beginButton_->setDefault(true);
    // Begin stays disabled until setBeginEnabled allows it.
    beginButton_->setEnabled(false);
    runStatusText_ = new QLabel(central);
    runStatusText_->setObjectName(QStringLiteral("runStatus"));
    buttons->addWidget(restoreDefaults);
    buttons->addStretch(1);
    buttons->addWidget(runStatusText_);
    buttons->addWidget(beginButton_);
    layout->addLayout(buttons);

    setCentralWidget(central);
    setAcceptDrops(true);
    resize(760, 640);
}

// Replaces the whole list. The row shows just the file name; the full path is kept in the tooltip
// and under UserRole, where the remove action reads it.
void SettingsWindow::showDatasets(const QStringList& paths) {
    datasetList_->clear();
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), datasetList_);
        item->setToolTip(path);
        item->setData(Qt::UserRole, path);
    }
    if (paths.isEmpty()) {
        auto* hint = new QListWidgetItem(
            QStringLiteral("None chosen: Begin asks for them (or drop Integrate files here)."),
            datasetList_);
        // Without flags the hint cannot be selected or made current by a click.
        hint->setFlags(Qt::NoItemFlags);
    }
    clearDatasetsButton_->setEnabled(!paths.isEmpty());
}

void SettingsWindow::showRunOutcome(const QString& text) { runStatusText_->setText(text); }

void SettingsWindow::showHolesFile(const QString& path) {
    holesText_->setText(path.isEmpty() ? QStringLiteral("None selected.") : path);
}

void SettingsWindow::setBeginEnabled(bool enabled) { beginButton_->setEnabled(enabled); }

// Refreshing blocks the controls' own signals and emits no changed, so this does not set off the
// shave rules again. An unreadable value can still emit problem.
void SettingsWindow::refreshSettings() {
    for (const auto& entry : panels_.editors) entry.second->refresh();
}

// An absent shaveEnabled or shaveText leaves that part as it was, while aspectControlsEnabled is
// applied on every call. The doShave editor is reread as well, in case its stored value was
// changed elsewhere.
void SettingsWindow::applyShaveControls(const ShaveControls& controls) {
    if (SettingEditor* shave = panels_.editor("doShave")) {
        shave->refresh();
        if (controls.shaveEnabled) shave->setEnabled(*controls.shaveEnabled);
    }
    if (controls.shaveText) shaveText_->setText(*controls.shaveText);
    for (const char* key : {"shaveXYZ", "maxAspectRatio"})
        if (SettingEditor* editor = panels_.editor(key))
            editor->setEnabled(controls.aspectControlsEnabled);
}

namespace {
// Web links and other URLs that are not local are left out, so a drop of two files and a link
// yields two paths. File types are not checked here.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
}  // namespace

// Qt delivers the later drop only if the enter event was accepted, so one local file among the
// dragged items is enough.
void SettingsWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void SettingsWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // The list is not touched here; whoever receives the signal decides what becomes of the files.
    emit filesDropped(paths);
}

// The message disappears after ten seconds, or sooner if another replaces it.
void SettingsWindow::showProblem(const QString& text) { statusBar()->showMessage(text, 10000); }

}  // namespace korvale
