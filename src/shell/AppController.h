#pragma once
#include <QDateTime>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "engine/PrefStruct.h"
#include "shell/EngineRun.h"
#include "shell/ProgressFeed.h"
#include "shell/RecentFiles.h"
#include "shell/ShellHost.h"

class QMessageBox;
class QWidget;

namespace korvale {

class MainMenu;
class MessagePump;
class ProgressController;
class SettingsStore;
class SettingsWindow;
class WorkerThread;

// The desktop program's central object: owner of the settings window and the
// settings store, chooser of the dataset and holes files, starter of runs,
// and, on the main thread, the host of the engine running on the worker
// thread: its messages become progress-window updates, alerts and answers.
class AppController : public QObject, public ShellHost {
    Q_OBJECT
  public:
    // Starts the worker thread; Begin is enabled once it has announced itself.
    AppController(std::unique_ptr<SettingsStore> store, EngineFactory factory,
                  QObject* parent = nullptr);
    ~AppController() override;

    // After the windows exist: shows the settings window and applies the
    // shave rules.
    void start();
    // Every way files come in (the command line, a drop on the settings
    // window, Open Recent, File > Open Dataset...): sorted by kind, the
    // datasets join the list of the next run, which Begin then runs without
    // the file panel. Anything else is named in the status bar.
    void openFiles(const QStringList& files);

    // Actions of the settings window and its menus.
    void beginAnalysis();
    void chooseFilesToProcess();
    // File > Open Dataset...: a file panel whose datasets join the list.
    void chooseDatasetsToOpen();
    void clearDatasets();
    // File > Import...: a file panel for a table or label image, then the
    // import dialog, whose Integrate file joins the datasets.
    void chooseSourceToImport();
    void showImportDialog(const QString& source);
    void showAbout();
    void loadHolesFile();
    void removeHolesFile();
    void runAnalysis();
    void restoreDefaults();
    void adjustShaveUISettings();
    void showSettingsWindow();
    // A confirmed stop ("UserCanceled").
    void userCanceledRun();

    // What the file panels do when the user confirms.
    void filesChosen(const QStringList& files);
    void holesFileChosen(const QString& path);

    // ShellHost (main thread, called by the worker bridge).
    void workerStarted() override;
    void runEnded(bool completed) override;
    PrefStruct getPrefStruct() override;
    QStringList getInputFiles() override;
    std::optional<QString> getHolesFile() override;
    std::vector<std::pair<std::string, std::string>> getDefaultValues() override;
    bool shouldStopCalculating() override;
    void postError(const std::optional<QString>& message, const std::optional<QString>& title,
                   const QStringList& buttons, short defaultButton, double dismissIn,
                   std::function<void(int)> answer) override;
    std::string settingText(const std::string& key) override;
    std::string logFolder() override;
    bool simulationFilesRequested() override;

    // The held keys that ask for simulation files; replaceable for tests.
    void setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source);
    // Shows results files in a results window (with the holes file of the
    // run that wrote them, when known); answers whether one opened. Once set,
    // a completed run opens its results instead of quitting, and results
    // files handed over or dropped are opened.
    using ResultsViewer =
        std::function<bool(const QStringList& resultsFiles, const QString& holesPath)>;
    void setResultsViewer(ResultsViewer viewer);
    // The folder of the run logs (the desktop folder); replaceable for tests.
    void setLogFolderSource(std::function<QString()> source);

    SettingsWindow* mainWindow() const { return mainWindow_; }
    ProgressController* progressController() const { return progress_.get(); }
    SettingsStore& store() const { return *store_; }
    MessagePump* pump() const { return pump_.get(); }
    MainMenu* menu() const { return menu_; }
    ProgressFeed& progressFeedForTests() { return feed_; }
    RecentFiles& recentFiles() { return recent_; }
    QFileDialog* openPanel() const { return openPanel_; }
    bool workerReady() const { return mediatorReady_; }
    bool userHasCanceled() const { return userHasCanceled_; }
    bool datasetsChosen() const { return datasetsChosen_; }
    const QStringList& filesToOpen() const { return datasetsToOpen_; }
    const std::optional<QString>& holesFile() const { return holesFile_; }

  signals:
    // The program should end: a run completed, or File > Quit.
    void quitRequested();
    // A run ended (after the window changes of its end).
    void runFinished(bool completed);

  private:
    // What a run that completed without a stop does: "Calculations
    // complete!", the sound when asked for, then quitting.
    void finishCompletedRun();
    void afterCompletedRun();
    // Warns once per run when the run log has no folder to go to, then (at
    // once, or once the warning is answered) calls `then`.
    void warnIfNoLogFolder(std::function<void()> then);
    // The run itself, once Begin's checks are passed.
    void startRun();
    // The list of the next run (mFilesToOpen), shown in the settings window.
    void setDatasets(const QStringList& files);
    void removeDataset(const QString& path);
    void rememberRecent(const QStringList& datasets);
    void showOpenPanel(bool multiple, const QString& title, const QString& message,
                       std::function<void(const QStringList&)> done);
    QWidget* alertParent() const;

    std::unique_ptr<SettingsStore> store_;
    SettingsWindow* mainWindow_ = nullptr;
    std::unique_ptr<ProgressController> progress_;
    // Written by the engine's thread, drawn by the progress window.
    ProgressFeed feed_;
    // The cancel token of the current run: a confirmed stop cancels it, and
    // every context and task of the engine sees it at its next stop check.
    CancelToken runCancel_;
    MainMenu* menu_ = nullptr;
    RecentFiles recent_;
    std::unique_ptr<MessagePump> pump_;  // connectionToMediator
    std::unique_ptr<WorkerThread> worker_;
    QPointer<QFileDialog> openPanel_;
    // An alert of Begin's own (opened, not run in a loop) while it is open.
    QPointer<QMessageBox> beginAlert_;
    std::function<Qt::KeyboardModifiers()> modifiers_;
    ResultsViewer resultsViewer_;
    QDateTime runStarted_;
    std::function<QString()> logFolder_;
    PrefStruct thePrefs_;
    std::optional<QString> holesFile_;
    QStringList datasetsToOpen_;
    // Datasets are listed, so Begin runs them without the file panel.
    bool datasetsChosen_ = false;
    bool userHasCanceled_ = false;
    bool mediatorReady_ = false;
};

}  // namespace korvale
