#pragma once
#include <QMainWindow>
#include <QStringList>

#include "shell/SettingsPanels.h"

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace korvale {

class SettingsStore;

struct ShaveControls;

// The settings window: the tabbed settings panels, the datasets of the next
// run, the holes-file chooser, Restore Defaults and Begin. It says what the
// user asks for (the signals) and shows what it is told; its widgets are its
// own (found by object name in the tests).
class SettingsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit SettingsWindow(SettingsStore& store, QWidget* parent = nullptr);

    // The setting editors, by key (they edit the store themselves).
    const SettingsPanels& panels() const { return panels_; }

    // A line in the status bar (a refused entry, for instance).
    void showProblem(const QString& text);
    // The datasets the next run takes (Begin asks for some when empty).
    void showDatasets(const QStringList& paths);
    // How the last run ended ("The run was stopped."); empty clears it.
    void showRunOutcome(const QString& text);
    // The chosen holes file; empty: none.
    void showHolesFile(const QString& path);
    // Begin is offered once the engine is ready.
    void setBeginEnabled(bool enabled);
    // Every editor shows the store's value again (after Restore Defaults).
    void refreshSettings();
    // The shave controls as the shave rules say for the current settings.
    void applyShaveControls(const ShaveControls& controls);

  signals:
    void filesDropped(const QStringList& paths);
    void beginRequested();
    void restoreDefaultsRequested();
    void chooseHolesRequested();
    void removeHolesRequested();
    void clearDatasetsRequested();
    // Remove (Delete key or the list's context menu) on a listed dataset.
    void removeDatasetRequested(const QString& path);
    // The sample shape, the box inflation or the aspect-ratio rule changed:
    // the shave controls may have to change with them.
    void shaveRulesInputChanged();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QTabWidget* tabs_ = nullptr;
    SettingsPanels panels_;
    QLabel* holesText_ = nullptr;
    QLabel* shaveText_ = nullptr;
    QPushButton* beginButton_ = nullptr;
    QListWidget* datasetList_ = nullptr;
    QPushButton* clearDatasetsButton_ = nullptr;
    QAction* removeDatasetAction_ = nullptr;
    QLabel* runStatusText_ = nullptr;
};

}  // namespace korvale
