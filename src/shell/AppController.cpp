/*
 * Connects the settings window and the menu to the steps of a run, and answers the engine's
 * requests from the state kept here. Datasets enter the list through openFiles() or filesChosen();
 * Begin then passes through runAnalysis() and warnIfNoLogFolder() to startRun(), which hands the
 * worker a new cancel token, and runEnded() brings the windows back or moves on to the completed
 * run. Panels, alerts and the completion sound do not block, so what follows them travels as a
 * callback. The engine's progress arrives through feed_, while a stop is recorded both in a flag
 * and in the token.
 */
#include "shell/AppController.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <stdexcept>

#include "engine/Errors.h"
#include "engine/SettingsDefaults.h"
#include "engine/SettingsTable.h"
#include "shell/AboutBox.h"
#include "shell/Alert.h"
#include "shell/CompletionSound.h"
#include "shell/FileIntake.h"
#include "shell/ImportDialog.h"
#include "shell/MainMenu.h"
#include "shell/Mediator.h"
#include "shell/MessagePump.h"
#include "shell/ProgressController.h"
#include "shell/RunResults.h"
#include "shell/SettingsWindow.h"
#include "shell/ShaveRules.h"
#include "shell/ShellLog.h"
#include "shell/UserGuide.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

// A setting's current value read for the shave rules; the default when the
// store holds something unreadable.
std::string CurrentOrDefault(const SettingsStore& store, const char* key) {
    // The result is used unchecked, so the key has to be one that the settings table holds;
    // settingText() looks up foreign keys itself before it comes here.
    const SettingInfo* info = FindSetting(key);
    try {
        return store.currentText(*info);
    } catch (const std::invalid_argument&) {
        return info->defaultText;
    }
}

// A text that does not read as a boolean counts as off.
bool CurrentBool(const SettingsStore& store, const char* key) {
    return ReadStoredBool(CurrentOrDefault(store, key)).value_or(false);
}

// The recent-datasets file sits beside the settings file.
QString RecentFilesPath(const SettingsStore& store) {
    // A settings file /a/b/x.conf, for example, gives /a/b/RecentFiles.conf.
    return QFileInfo(QString::fromStdString(store.fileName()))
        .dir()
        .filePath(QStringLiteral("RecentFiles.conf"));
}

const QString kDatasetPanelTitle = QStringLiteral("Choose Integrate Files");
const QString kDatasetPanelMessage =
    QStringLiteral("Choose an integrate file containing crystals to be analysed.");

}  // namespace

// Members are initialised in the order the class declares them, so store_ has to stay declared
// ahead of recent_, whose path is taken from *store_ after the parameter has been moved from.
AppController::AppController(std::unique_ptr<SettingsStore> store, EngineFactory factory,
                             QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      recent_(RecentFilesPath(*store_)),
      pump_(std::make_unique<MessagePump>()),
      modifiers_([] { return QGuiApplication::queryKeyboardModifiers(); }),
      logFolder_([] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }) {
    // The store answers unset keys with the table's defaults, which is what
    // registering the defaults amounts to.
    mainWindow_ = new SettingsWindow(*store_);
    // The worker keeps working with the pump, this host and the feed by pointer, so all of them
    // have to outlive it. The window is made first because workerStarted() enables its Begin
    // button.
    worker_ = std::make_unique<WorkerThread>(pump_.get(), this, std::move(factory), &feed_);

    menu_ = new MainMenu(mainWindow_);
    menu_->addFileAction(QStringLiteral("Open Dataset…"), QKeySequence::Open,
                         [this] { chooseDatasetsToOpen(); });
    menu_->addFileAction(QStringLiteral("Import…"), QKeySequence(QStringLiteral("Ctrl+I")),
                         [this] { chooseSourceToImport(); });
    menu_->addHelpAction(QStringLiteral("User Guide"), [this] { ShowUserGuide(mainWindow_); });
    menu_->addHelpAction(QStringLiteral("About Korvale"), [this] { showAbout(); });
    menu_->setRecentFiles(recent_.list());
    connect(menu_, &MainMenu::recentFileChosen, this,
            [this](const QString& path) { openFiles({path}); });
    // The menu is handed its own list, so clearing the stored one has to be followed by emptying
    // the menu.
    connect(menu_, &MainMenu::recentListCleared, this, [this] {
        recent_.clear();
        menu_->setRecentFiles({});
    });
    connect(menu_, &MainMenu::quitChosen, this, &AppController::quitRequested);
    connect(mainWindow_, &SettingsWindow::filesDropped, this, &AppController::openFiles);
    connect(mainWindow_, &SettingsWindow::clearDatasetsRequested, this,
            &AppController::clearDatasets);
    connect(mainWindow_, &SettingsWindow::removeDatasetRequested, this,
            &AppController::removeDataset);
    connect(mainWindow_, &SettingsWindow::beginRequested, this, &AppController::beginAnalysis);
    connect(mainWindow_, &SettingsWindow::restoreDefaultsRequested, this,
            &AppController::restoreDefaults);
    connect(mainWindow_, &SettingsWindow::chooseHolesRequested, this,
            &AppController::loadHolesFile);
    connect(mainWindow_, &SettingsWindow::removeHolesRequested, this,
            &AppController::removeHolesFile);
    connect(mainWindow_, &SettingsWindow::shaveRulesInputChanged, this,
            &AppController::adjustShaveUISettings);
    // An empty damage text means the settings file was read without trouble; otherwise the program
    // still starts and the user is told.
    if (const std::string damage = store_->damage(); !damage.empty())
        mainWindow_->showProblem(QString::fromStdString(damage + "; the defaults are used."));
}

AppController::~AppController() {
    // Release a worker waiting for an answer, then wait for it to finish.
    pump_->close();
    // The worker goes first, since its calls into this host use the progress controller and the
    // window. The window was made without a parent, so it is deleted by hand, and before store_ is
    // destroyed because it was given a reference to the store.
    worker_.reset();
    progress_.reset();
    delete mainWindow_;
    store_->sync();
}

void AppController::start() {
    showSettingsWindow();
    adjustShaveUISettings();
}

void AppController::openFiles(const QStringList& files) {
    qCInfo(lcShell).noquote()
        << QStringLiteral("Got these files:(%1)").arg(files.join(QStringLiteral(", ")));
    const SortedFiles sorted = SortFilesByKind(files);
    if (!sorted.datasets.isEmpty()) {
        QStringList list = datasetsToOpen_;
        // Keeps the order and skips paths already listed: with a and b listed, opening b and c
        // gives a, b, c.
        for (const QString& path : sorted.datasets)
            if (!list.contains(path)) list << path;
        setDatasets(list);
        rememberRecent(sorted.datasets);
    }
    for (const QString& path : sorted.imports) showImportDialog(path);
    QStringList problems;
    // With a viewer set, results files are no problem and are opened at the end of this method.
    if (!resultsViewer_)
        for (const QString& path : sorted.results)
            problems << QStringLiteral("%1 is a results file, not a dataset.").arg(path);
    for (const QString& path : sorted.unusable)
        problems << QStringLiteral("%1 cannot be read as a dataset.").arg(path);
    for (const QString& path : sorted.missing)
        problems << QStringLiteral("%1 does not exist.").arg(path);
    if (!problems.isEmpty()) mainWindow_->showProblem(problems.join(QLatin1Char(' ')));
    showSettingsWindow();
    // Results open in front of the settings window.
    if (resultsViewer_ && !sorted.results.isEmpty()) resultsViewer_(sorted.results, QString());
}

// The list, the flag and the window's display change together here. Setting datasetsToOpen_
// elsewhere would leave datasetsChosen_ stale, and Begin would pick the wrong path.
void AppController::setDatasets(const QStringList& files) {
    datasetsToOpen_ = files;
    datasetsChosen_ = !files.isEmpty();
    mainWindow_->showDatasets(files);
}

void AppController::clearDatasets() { setDatasets({}); }

void AppController::removeDataset(const QString& path) {
    QStringList list = datasetsToOpen_;
    list.removeAll(path);
    setDatasets(list);
}

void AppController::rememberRecent(const QStringList& datasets) {
    recent_.add(datasets);
    menu_->setRecentFiles(recent_.list());
}

// Does nothing until workerStarted() has been called. With an empty list the file panel opens
// instead, and confirming it starts the run without a second Begin.
void AppController::beginAnalysis() {
    if (!mediatorReady_) return;
    if (datasetsChosen_)
        runAnalysis();
    else
        chooseFilesToProcess();
}

void AppController::chooseDatasetsToOpen() {
    showOpenPanel(true, kDatasetPanelTitle, kDatasetPanelMessage,
                  [this](const QStringList& files) { openFiles(files); });
}

void AppController::chooseSourceToImport() {
    // openPanel_ is shared with showOpenPanel(), so a second panel of either sort is refused while
    // one is open. The pointer clears itself when the closed panel is deleted.
    if (openPanel_) return;
    auto* panel = new QFileDialog(mainWindow_, QStringLiteral("Import"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters({QStringLiteral("Tables and label images (*.csv *.tsv *.tif *.tiff)"),
                           QStringLiteral("All files (*)")});
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, &AppController::showImportDialog);
    openPanel_ = panel;
    panel->open();
}

// The Integrate file that an import yields goes back through openFiles(), so it is sorted, listed
// and remembered like a file the user opened directly.
void AppController::showImportDialog(const QString& source) {
    auto* dialog = new ImportDialog(source, mainWindow_);
    connect(dialog, &ImportDialog::imported, this,
            [this](const QString& integrate) { openFiles({integrate}); });
    dialog->show();
}

void AppController::showAbout() { ShowAboutBox(mainWindow_); }

void AppController::showOpenPanel(bool multiple, const QString& title, const QString& message,
                                  std::function<void(const QStringList&)> done) {
    if (openPanel_) return;
    auto* panel = new QFileDialog(mainWindow_, title);
    // The message label below needs a dialog with a Qt layout, which a native panel would not
    // offer.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    // Integrate files are plain text, often without an extension.
    panel->setNameFilters(
        {QStringLiteral("Integrate files (*.Int *.txt *.text)"), QStringLiteral("All files (*)")});
    // rowCount() is one past the last row, so the label gets a new row across all columns: with
    // four rows, 0 to 3, it lands in row 4. If the layout is not a grid, the panel opens without
    // the message.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        auto* label = new QLabel(message, panel);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The signal comes when the user confirms; a cancelled panel never calls `done`, and the state
    // stays as it was.
    connect(panel, &QFileDialog::filesSelected, this, std::move(done));
    openPanel_ = panel;
    panel->open();
}

void AppController::chooseFilesToProcess() {
    showOpenPanel(true, kDatasetPanelTitle, kDatasetPanelMessage,
                  [this](const QStringList& files) { filesChosen(files); });
}

// Unlike openFiles(), this replaces the list, drops files of other kinds without a message and
// starts the run. A choice without datasets leaves everything unchanged.
void AppController::filesChosen(const QStringList& files) {
    const SortedFiles sorted = SortFilesByKind(files);
    if (sorted.datasets.isEmpty()) return;
    setDatasets(sorted.datasets);
    rememberRecent(sorted.datasets);
    runAnalysis();
}

void AppController::loadHolesFile() {
    showOpenPanel(
        false, QStringLiteral("Choose Holes File"),
        QStringLiteral(
            "Choose an integrate file containing regions to be omitted from calculation."),
        [this](const QStringList& files) {
            if (!files.isEmpty()) holesFileChosen(files.first());
        });
}

void AppController::holesFileChosen(const QString& path) {
    holesFile_ = path;
    mainWindow_->showHolesFile(path);
}

// None and an empty path are kept apart: the engine gets no value from getHolesFile(), while the
// window is told with an empty string.
void AppController::removeHolesFile() {
    holesFile_.reset();
    mainWindow_->showHolesFile(QString());
}

void AppController::runAnalysis() {
    // A Begin while the alert of an earlier one is open is that Begin again.
    if (beginAlert_) return;
    // A holes file with one dataset passes; with two, the run is refused before any state has
    // changed. The alert needs no callback because nothing follows it.
    if (holesFile_ && datasetsToOpen_.size() > 1) {
        AlertSpec spec;
        spec.message =
            QStringLiteral("You cannot have a holes file selected during batch processing.");
        beginAlert_ = OpenAlert(spec, mainWindow_, nullptr);
        return;
    }
    warnIfNoLogFolder([this] { startRun(); });
}

void AppController::startRun() {
    // A stop of the previous run must not carry over, so the flag and the token are both renewed
    // before the worker is asked to run. The start time is also taken ahead of the work, since
    // afterCompletedRun() looks for the results by it.
    userHasCanceled_ = false;
    runStarted_ = QDateTime::currentDateTime();
    runCancel_ = CancelToken();
    qCInfo(lcShell) << "Running an analysis now.";
    // The command-line front end reads the same store.
    store_->sync();
    mainWindow_->showRunOutcome(QString());
    mainWindow_->hide();
    // Has to happen before the worker starts, as a later reset could wipe messages the engine has
    // already written.
    feed_.reset();
    progress_ = std::make_unique<ProgressController>(&feed_);
    connect(progress_.get(), &ProgressController::userCanceled, this,
            &AppController::userCanceledRun);
    worker_->runAnalysis(runCancel_);
}

void AppController::restoreDefaults() {
    // Read before the restore, which rewrites the settings, so that the message can still name
    // what was wrong.
    const std::string damage = store_->damage();
    store_->restoreDefaults();
    if (!damage.empty())
        mainWindow_->showProblem(QString::fromStdString(damage + "; it was rewritten whole."));
    mainWindow_->refreshSettings();
    // The defaults may differ from the settings the shave controls were last worked out from, so
    // the rules are applied again.
    adjustShaveUISettings();
}

void AppController::adjustShaveUISettings() {
    // A stored value that cannot be read has already been replaced by the default; the 1 covers a
    // text that is still not an integer.
    std::optional<std::int64_t> shape = ReadStoredInteger(CurrentOrDefault(*store_, "sampleShape"));
    const ShaveControls controls =
        ShaveControlsFor(shape.value_or(1), CurrentBool(*store_, "inflateBBox"),
                         CurrentBool(*store_, "keepAspectRatios"));
    // Switching the controls alone would leave shaving on in the stored settings that the engine
    // reads, so the setting itself is changed too.
    if (controls.turnShaveOff) store_->setText("doShave", "NO");
    mainWindow_->applyShaveControls(controls);
}

void AppController::showSettingsWindow() {
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

// The run does not end here. The flag answers shouldStopCalculating() and later decides the
// outcome in runEnded(); the token reaches the engine's own stop checks. The windows change once
// the worker reports the end.
void AppController::userCanceledRun() {
    qCInfo(lcShell) << "userCanceledRun now.";
    userHasCanceled_ = true;
    runCancel_.Cancel();
}

// `then` runs before this returns if verbose is off or the folder exists. Otherwise it waits for
// the alert, and an alert that goes unanswered means that no run starts.
void AppController::warnIfNoLogFolder(std::function<void()> then) {
    if (!CurrentBool(*store_, "verbose")) {
        then();
        return;
    }
    const QString folder = QString::fromStdString(logFolder());
    // Also false for a plain file of that name, so the warning covers that case as well as a
    // missing folder.
    if (QFileInfo(folder).isDir()) {
        then();
        return;
    }
    AlertSpec spec;
    spec.title = QStringLiteral("No run log");
    spec.message = QStringLiteral(
                       "The log folder %1 does not exist, so no run log is written. Create the "
                       "folder, or turn verbose off.")
                       .arg(folder);
    // The alert has a single button, so its answer is ignored. Keeping it in beginAlert_ makes
    // runAnalysis() ignore further Begins while it is open.
    beginAlert_ = OpenAlert(spec, mainWindow_, [then = std::move(then)](int) { then(); });
}

// ---- Host side ---------------------------------------------------------

void AppController::workerStarted() {
    // The flag opens beginAnalysis() to callers other than the button, so it is set together with
    // the button's state.
    mediatorReady_ = true;
    mainWindow_->setBeginEnabled(true);
    qCInfo(lcShell) << "Worker thread ready.";
}

void AppController::runEnded(bool completed) {
    // Draws what the engine wrote last, before the outcome is decided and the window may go.
    if (progress_) progress_->refresh();
    // A stop outweighs completion: if the engine finishes just as the user confirms a stop,
    // `completed` is true but the run is still reported as stopped, with runFinished(false).
    if (completed && !userHasCanceled_) {
        finishCompletedRun();
        return;
    }
    // Show the settings window before the progress window goes, so the
    // program never has no window and quits by itself.
    mainWindow_->showRunOutcome(userHasCanceled_ ? QStringLiteral("The run was stopped.")
                                                 : QStringLiteral("The run ended after an error."));
    showSettingsWindow();
    if (progress_) {
        progress_->close();
        // release() empties progress_ at once, so later checks skip the controller, while the
        // object itself lives until control is back in the event loop and any of its code still on
        // the stack has returned.
        progress_.release()->deleteLater();
    }
    emit runFinished(false);
}

void AppController::finishCompletedRun() {
    // The main thread writes to the feed itself here, the engine being done. A range of 0 to 1
    // with the value 1 shows a full bar, and the refresh below draws it before the sound starts.
    feed_.setupProgress(QStringLiteral("Calculations complete!"), QStringLiteral(" "),
                        QStringLiteral(" "), QStringLiteral("Korvale Done"), 0, 1, 1, false);
    if (progress_) progress_->refresh();
    // The sound plays on while the main thread goes on; what follows waits
    // for its end, as the user hears it.
    if (CurrentBool(*store_, "playSoundWhenDone")) {
        PlayCompletionSound(this, [this] { afterCompletedRun(); });
        return;
    }
    afterCompletedRun();
}

void AppController::afterCompletedRun() {
    // Quitting closes every window; the finished run's window lets it.
    if (progress_) progress_->window()->closable = true;
    if (resultsViewer_) {
        // The results of the run are shown instead of quitting; the settings
        // window comes back behind them for the next run.
        const QStringList results =
            ResultsWrittenBy(datasetsToOpen_, CurrentBool(*store_, "doShave"), runStarted_);
        // Shown before the progress window closes, for the same reason as in runEnded().
        showSettingsWindow();
        if (progress_) {
            progress_->close();
            progress_.release()->deleteLater();
        }
        // If no results are found, no viewer opens, but the run still counts as completed. The
        // viewer gets an empty path when there was no holes file.
        if (!results.isEmpty()) resultsViewer_(results, holesFile_.value_or(QString()));
        emit runFinished(true);
        return;
    }
    // Listeners hear that the run is over before the program is asked to end.
    emit runFinished(true);
    emit quitRequested();
}

void AppController::setResultsViewer(ResultsViewer viewer) { resultsViewer_ = std::move(viewer); }

// Reads the store anew on each call. Unlike CurrentOrDefault(), it does not fall back on a
// default: an unreadable setting becomes a MessageError that names the settings file, so no run
// goes ahead on values the user did not choose.
PrefStruct AppController::getPrefStruct() {
    try {
        thePrefs_ = store_->prefStruct();
    } catch (const std::invalid_argument& e) {
        throw MessageError(std::string("Korvale cannot read its settings (") + store_->fileName() +
                           "): " + e.what());
    }
    return thePrefs_;
}

// Returned by value, so changes to the list made later do not reach the caller's copy.
QStringList AppController::getInputFiles() { return datasetsToOpen_; }

std::optional<QString> AppController::getHolesFile() { return holesFile_; }

std::vector<std::pair<std::string, std::string>> AppController::getDefaultValues() {
    return DefaultValueTexts();
}

bool AppController::shouldStopCalculating() { return userHasCanceled_; }

// Returns as soon as the alert is open; `answer` is called later from the main event loop, once
// the user has chosen.
void AppController::postError(const std::optional<QString>& message,
                              const std::optional<QString>& title, const QStringList& buttons,
                              short defaultButton, double /*dismissIn: alerts wait for the user*/,
                              std::function<void(int)> answer) {
    // The window shows what the engine said last before the alert covers it.
    if (progress_) progress_->refresh();
    AlertSpec spec;
    spec.message = message;
    spec.title = title;
    spec.buttons = buttons;
    // Passed on unchecked, because ResolveAlert() turns an index outside the buttons into the
    // first one: 5 with two buttons gives 0, as does -1.
    spec.defaultButton = defaultButton;
    OpenAlert(spec, alertParent(), std::move(answer));
}

// An unknown key gives an empty text instead of an error.
std::string AppController::settingText(const std::string& key) {
    const SettingInfo* info = FindSetting(key);
    if (!info) return {};
    return CurrentOrDefault(*store_, info->key);
}

// The source is asked on each call, so a change of folder between runs is noticed.
std::string AppController::logFolder() { return logFolder_().toStdString(); }

void AppController::setLogFolderSource(std::function<QString()> source) {
    logFolder_ = std::move(source);
}

// Shift and Alt both have to be down at the moment of the call; other keys held with them make no
// difference. The default source queries the keyboard's present state, not the one recorded with
// the last event.
bool AppController::simulationFilesRequested() {
    const Qt::KeyboardModifiers held = modifiers_();
    return held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::AltModifier);
}

void AppController::setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source) {
    modifiers_ = std::move(source);
}

// During a run the settings window is hidden, so the progress window comes first. With neither
// visible the alert gets no parent and stands on its own.
QWidget* AppController::alertParent() const {
    if (progress_ && progress_->window()->isVisible()) return progress_->window();
    return mainWindow_->isVisible() ? mainWindow_ : nullptr;
}

}  // namespace korvale
