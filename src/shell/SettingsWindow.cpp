#include "shell/SettingsWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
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
    buttons->addWidget(restoreDefaultsButton);
    buttons->addStretch(1);
    buttons->addWidget(beginButton);
    layout->addLayout(buttons);

    setCentralWidget(central);
    resize(760, 600);
}

void SettingsWindow::showProblem(const QString& text) { statusBar()->showMessage(text, 10000); }

}  // namespace korvale
