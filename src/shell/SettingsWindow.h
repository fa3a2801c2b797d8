#pragma once
#include <QMainWindow>

#include "shell/SettingsPanels.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace korvale {

class SettingsStore;

// The settings window: the tabbed settings panels, the holes-file chooser,
// Restore Defaults and Begin. Its controls are wired by the AppController.
class SettingsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit SettingsWindow(SettingsStore& store, QWidget* parent = nullptr);

    QTabWidget* tabs = nullptr;
    SettingsPanels panels;
    QLabel* holesText = nullptr;
    QLabel* shaveText = nullptr;
    QPushButton* chooseHolesButton = nullptr;
    QPushButton* removeHolesButton = nullptr;
    QPushButton* restoreDefaultsButton = nullptr;
    QPushButton* beginButton = nullptr;

    // A line in the status bar (a refused entry, for instance).
    void showProblem(const QString& text);
};

}  // namespace korvale
