#pragma once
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
#include "shell/ShellHost.h"

class QWidget;

namespace korvale {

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
    void awakeFromNib();
    // Files handed to the program at launch: Begin then runs them without
    // the file panel.
    void openFiles(const QStringList& files);

    // Actions of the settings window.
    void beginAnalysis();
    void chooseFilesToProcess();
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
    void setMediatorDOServer() override;
    void setupProgress(const std::optional<QString>& progMessage,
                       const std::optional<QString>& shaveMessage,
                       const std::optional<QString>& envMessage,
                       const std::optional<QString>& title, short increments, double min,
                       double max, double cur, bool indeterminate) override;
    void progress(double x) override;
    void setProgMessage(const std::optional<QString>& text) override;
    void setProgTitle(const std::optional<QString>& text) override;
    void setEnvMessage(const std::optional<QString>& text) override;
    void setShaveMessage(const std::optional<QString>& text) override;
    void runEnded(bool completed) override;
    PrefStruct getPrefStruct() override;
    QStringList getInputFiles() override;
    std::optional<QString> getHolesFile() override;
    std::vector<std::pair<std::string, std::string>> getDefaultValues() override;
    bool shouldStopCalculating() override;
    int postError(const std::optional<QString>& message, const std::optional<QString>& title,
                  const QStringList& buttons, short defaultButton, double dismissIn) override;
    std::string settingText(const std::string& key) override;
    std::string logFolder() override;
    bool simulationFilesRequested() override;

    // The held keys that ask for simulation files; replaceable for tests.
    void setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source);

    SettingsWindow* mainWindow() const { return mainWindow_; }
    ProgressController* progressController() const { return theProgressCtl_.get(); }
    SettingsStore& store() const { return *store_; }
    MessagePump* pump() const { return pump_.get(); }
    QFileDialog* openPanel() const { return openPanel_; }
    bool workerReady() const { return mediatorReady_; }
    bool userHasCanceled() const { return userHasCanceled_; }
    bool filesAreFromAE() const { return mFilesAreFromAE_; }
    const QStringList& filesToOpen() const { return mFilesToOpen_; }
    const std::optional<QString>& holesFile() const { return holesFile_; }

  signals:
    // A completed run asks the program to quit.
    void quitRequested();
    // A run ended (after the window changes of its end).
    void runFinished(bool completed);

  private:
    void showOpenPanel(bool multiple, const QString& title, const QString& message,
                       std::function<void(const QStringList&)> done);
    QWidget* alertParent() const;

    std::unique_ptr<SettingsStore> store_;
    SettingsWindow* mainWindow_ = nullptr;
    std::unique_ptr<ProgressController> theProgressCtl_;
    std::unique_ptr<MessagePump> pump_;  // connectionToMediator
    std::unique_ptr<WorkerThread> worker_;
    QPointer<QFileDialog> openPanel_;
    std::function<Qt::KeyboardModifiers()> modifiers_;
    PrefStruct thePrefs_;
    std::optional<QString> holesFile_;
    QStringList mFilesToOpen_;
    bool mFilesAreFromAE_ = false;
    bool userHasCanceled_ = false;
    bool mediatorReady_ = false;
};

}  // namespace korvale
