#pragma once
#include <QMainWindow>
#include <QStringList>

#include "shell/SettingsPanels.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace korvale {

class SettingsStore;

// The settings window: the tabbed settings panels, the datasets of the next
// run, the holes-file chooser, Restore Defaults and Begin. Files dropped on
// it are handed on (filesDropped). Its controls are wired by the
// AppController.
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
    QListWidget* datasetList = nullptr;
    QPushButton* clearDatasetsButton = nullptr;
    QLabel* runStatusText = nullptr;

    // A line in the status bar (a refused entry, for instance).
    void showProblem(const QString& text);
    // The datasets the next run takes (Begin asks for some when empty).
    void showDatasets(const QStringList& paths);
    // How the last run ended ("The run was stopped."); empty clears it.
    void showRunOutcome(const QString& text);

  signals:
    void filesDropped(const QStringList& paths);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace korvale
