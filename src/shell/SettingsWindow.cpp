#include "shell/SettingsWindow.h"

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

namespace korvale {

SettingsWindow::SettingsWindow(SettingsStore& store, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Korvale"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    tabs = new QTabWidget(central);
    panels = BuildSettingsPanels(tabs, store);
    layout->addWidget(tabs, 1);

    shaveText = new QLabel(QStringLiteral(" "), central);
    shaveText->setObjectName(QStringLiteral("shaveText"));
    shaveText->setWordWrap(true);
    if (auto it = panels.pageHeaders.find(QStringLiteral("Shave")); it != panels.pageHeaders.end())
        it->second->addWidget(shaveText);
    else
        layout->addWidget(shaveText);

    auto* datasetsBox = new QGroupBox(QStringLiteral("Datasets"), central);
    auto* datasetsRow = new QHBoxLayout(datasetsBox);
    datasetList = new QListWidget(datasetsBox);
    datasetList->setObjectName(QStringLiteral("datasetList"));
    datasetList->setMaximumHeight(datasetList->fontMetrics().height() * 5);
    clearDatasetsButton = new QPushButton(QStringLiteral("Clear"), datasetsBox);
    datasetsRow->addWidget(datasetList, 1);
    datasetsRow->addWidget(clearDatasetsButton, 0, Qt::AlignTop);
    layout->addWidget(datasetsBox);
    showDatasets({});

    auto* holesBox = new QGroupBox(QStringLiteral("Holes file"), central);
    auto* holesRow = new QHBoxLayout(holesBox);
    holesText = new QLabel(QStringLiteral("None selected."), holesBox);
    holesText->setObjectName(QStringLiteral("holesText"));
    holesText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    holesText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chooseHolesButton = new QPushButton(QStringLiteral("Choose…"), holesBox);
    removeHolesButton = new QPushButton(QStringLiteral("Remove"), holesBox);
    holesRow->addWidget(holesText, 1);
    holesRow->addWidget(chooseHolesButton);
    holesRow->addWidget(removeHolesButton);
    layout->addWidget(holesBox);

    auto* buttons = new QHBoxLayout;
    restoreDefaultsButton = new QPushButton(QStringLiteral("Restore Defaults"), central);
    beginButton = new QPushButton(QStringLiteral("Begin"), central);
    beginButton->setDefault(true);
    beginButton->setEnabled(false);
    runStatusText = new QLabel(central);
    runStatusText->setObjectName(QStringLiteral("runStatus"));
    buttons->addWidget(restoreDefaultsButton);
    buttons->addStretch(1);
    buttons->addWidget(runStatusText);
    buttons->addWidget(beginButton);
    layout->addLayout(buttons);

    setCentralWidget(central);
    setAcceptDrops(true);
    resize(760, 640);
}

void SettingsWindow::showDatasets(const QStringList& paths) {
    datasetList->clear();
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), datasetList);
        item->setToolTip(path);
        item->setData(Qt::UserRole, path);
    }
    if (paths.isEmpty()) {
        auto* hint = new QListWidgetItem(
            QStringLiteral("None chosen: Begin asks for them (or drop Integrate files here)."),
            datasetList);
        hint->setFlags(Qt::NoItemFlags);
    }
    clearDatasetsButton->setEnabled(!paths.isEmpty());
}

void SettingsWindow::showRunOutcome(const QString& text) { runStatusText->setText(text); }

namespace {
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
}  // namespace

void SettingsWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void SettingsWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    emit filesDropped(paths);
}

void SettingsWindow::showProblem(const QString& text) { statusBar()->showMessage(text, 10000); }

}  // namespace korvale
