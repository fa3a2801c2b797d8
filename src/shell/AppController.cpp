#include "shell/AppController.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <stdexcept>

#include "engine/Errors.h"
#include "engine/SettingsDefaults.h"
#include "engine/SettingsTable.h"
#include "shell/Alert.h"
#include "shell/CompletionSound.h"
#include "shell/Mediator.h"
#include "shell/MessagePump.h"
#include "shell/ProgressController.h"
#include "shell/SettingsWindow.h"
#include "shell/ShaveRules.h"
#include "shell/ShellLog.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

// A setting's current value read for the shave rules; the default when the
// store holds something unreadable.
std::string CurrentOrDefault(const SettingsStore& store, const char* key) {
    const SettingInfo* info = FindSetting(key);
    try {
        return store.currentText(*info);
    } catch (const std::invalid_argument&) {
        return info->defaultText;
    }
}

bool CurrentBool(const SettingsStore& store, const char* key) {
    return ReadStoredBool(CurrentOrDefault(store, key)).value_or(false);
}

}  // namespace

AppController::AppController(std::unique_ptr<SettingsStore> store, EngineFactory factory,
                             QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      pump_(std::make_unique<MessagePump>()),
      modifiers_([] { return QGuiApplication::queryKeyboardModifiers(); }) {
    // The store answers unset keys with the table's defaults, which is what
    // registering the defaults amounts to.
    mainWindow_ = new SettingsWindow(*store_);
    worker_ = std::make_unique<WorkerThread>(pump_.get(), this, std::move(factory));

    connect(mainWindow_->beginButton, &QPushButton::clicked, this, &AppController::beginAnalysis);
    connect(mainWindow_->restoreDefaultsButton, &QPushButton::clicked, this,
            &AppController::restoreDefaults);
    connect(mainWindow_->chooseHolesButton, &QPushButton::clicked, this,
            &AppController::loadHolesFile);
    connect(mainWindow_->removeHolesButton, &QPushButton::clicked, this,
            &AppController::removeHolesFile);
    for (const auto& [key, editor] : mainWindow_->panels.editors) {
        connect(editor, &SettingEditor::problem, mainWindow_, &SettingsWindow::showProblem);
        if (key == "sampleShape" || key == "inflateBBox" || key == "keepAspectRatios")
            connect(editor, &SettingEditor::changed, this, &AppController::adjustShaveUISettings);
    }
    if (const std::string damage = store_->damage(); !damage.empty())
        mainWindow_->showProblem(QString::fromStdString(damage + "; the defaults are used."));
}

AppController::~AppController() {
    // Release a worker waiting for an answer, then wait for it to finish.
    pump_->close();
    worker_.reset();
    theProgressCtl_.reset();
    delete mainWindow_;
    store_->sync();
}

void AppController::awakeFromNib() {
    showSettingsWindow();
    adjustShaveUISettings();
}

void AppController::openFiles(const QStringList& files) {
    qCInfo(lcShell).noquote()
        << QStringLiteral("Got these files:(%1)").arg(files.join(QStringLiteral(", ")));
    mFilesToOpen_ = files;
    mFilesAreFromAE_ = true;
    showSettingsWindow();
}

void AppController::beginAnalysis() {
    if (!mediatorReady_) return;
    if (mFilesAreFromAE_)
        runAnalysis();
    else
        chooseFilesToProcess();
}

void AppController::showOpenPanel(bool multiple, const QString& title, const QString& message,
                                  std::function<void(const QStringList&)> done) {
    if (openPanel_) return;
    auto* panel = new QFileDialog(mainWindow_, title);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    // Integrate files are plain text, often without an extension.
    panel->setNameFilters(
        {QStringLiteral("Integrate files (*.Int *.txt *.text)"), QStringLiteral("All files (*)")});
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        auto* label = new QLabel(message, panel);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::filesSelected, this, std::move(done));
    openPanel_ = panel;
    panel->open();
}

void AppController::chooseFilesToProcess() {
    showOpenPanel(true, QStringLiteral("Choose Integrate Files"),
                  QStringLiteral("Choose an integrate file containing crystals to be analysed."),
                  [this](const QStringList& files) { filesChosen(files); });
}

void AppController::filesChosen(const QStringList& files) {
    if (files.isEmpty()) return;
    mFilesToOpen_ = files;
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
    mainWindow_->holesText->setText(path);
}

void AppController::removeHolesFile() {
    holesFile_.reset();
    mainWindow_->holesText->setText(QStringLiteral("None selected."));
}

void AppController::runAnalysis() {
    if (holesFile_ && mFilesToOpen_.size() > 1) {
        AlertSpec spec;
        spec.message =
            QStringLiteral("You cannot have a holes file selected during batch processing.");
        RunAlert(spec, mainWindow_);
        return;
    }
    userHasCanceled_ = false;
    qCInfo(lcShell) << "Running an analysis now.";
    // The command-line front end reads the same store.
    store_->sync();
    mainWindow_->hide();
    theProgressCtl_ = std::make_unique<ProgressController>();
    connect(theProgressCtl_.get(), &ProgressController::userCanceled, this,
            &AppController::userCanceledRun);
    worker_->runAnalysis();
}

void AppController::restoreDefaults() {
    const std::string damage = store_->damage();
    store_->restoreDefaults();
    if (!damage.empty())
        mainWindow_->showProblem(QString::fromStdString(damage + "; it was rewritten whole."));
    for (const auto& entry : mainWindow_->panels.editors) entry.second->refresh();
    adjustShaveUISettings();
}

void AppController::adjustShaveUISettings() {
    std::optional<std::int64_t> shape = ReadStoredInteger(CurrentOrDefault(*store_, "sampleShape"));
    const ShaveControls controls =
        ShaveControlsFor(shape.value_or(1), CurrentBool(*store_, "inflateBBox"),
                         CurrentBool(*store_, "keepAspectRatios"));
    const SettingsPanels& panels = mainWindow_->panels;
    if (controls.turnShaveOff) store_->setText("doShave", "NO");
    if (SettingEditor* shave = panels.editor("doShave")) {
        shave->refresh();
        if (controls.shaveEnabled) shave->setEnabled(*controls.shaveEnabled);
    }
    if (controls.shaveText) mainWindow_->shaveText->setText(*controls.shaveText);
    for (const char* key : {"shaveXYZ", "maxAspectRatio"})
        if (SettingEditor* editor = panels.editor(key))
            editor->setEnabled(controls.aspectControlsEnabled);
}

void AppController::showSettingsWindow() {
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void AppController::userCanceledRun() {
    qCInfo(lcShell) << "userCanceledRun now.";
    userHasCanceled_ = true;
}

// ---- Host side ---------------------------------------------------------

void AppController::setMediatorDOServer() {
    mediatorReady_ = true;
    mainWindow_->beginButton->setEnabled(true);
    qCInfo(lcShell) << "Worker thread ready.";
}

void AppController::setupProgress(const std::optional<QString>& progMessage,
                                  const std::optional<QString>& shaveMessage,
                                  const std::optional<QString>& envMessage,
                                  const std::optional<QString>& title, short increments, double min,
                                  double max, double cur, bool indeterminate) {
    qCInfo(lcShell) << "setting up progress window.";
    ProgressController* ctl = theProgressCtl_.get();
    if (!ctl) return;
    if (progMessage) ctl->setProgMessage(*progMessage);
    if (shaveMessage) ctl->setShaveMessage(*shaveMessage);
    if (envMessage) ctl->setEnvelopeMessage(*envMessage);
    if (title) ctl->setProgTitle(*title);
    if (increments != -1) ctl->setIncrements(increments);
    if (min != -1) ctl->setProgMin(min, max, cur);
    ctl->setIndeterminate(indeterminate);
    ctl->showWindow();
}

void AppController::progress(double x) {
    ProgressController* ctl = theProgressCtl_.get();
    if (!ctl) return;
    if (ctl->isIndeterminate())
        ctl->spinPattern();
    else
        ctl->thisMuchCompleted(x);
}

void AppController::setProgMessage(const std::optional<QString>& text) {
    if (text && theProgressCtl_) theProgressCtl_->setProgMessage(*text);
}

void AppController::setProgTitle(const std::optional<QString>& text) {
    if (text && theProgressCtl_) theProgressCtl_->setProgTitle(*text);
}

void AppController::setEnvMessage(const std::optional<QString>& text) {
    if (text && theProgressCtl_) theProgressCtl_->setEnvelopeMessage(*text);
}

void AppController::setShaveMessage(const std::optional<QString>& text) {
    if (text && theProgressCtl_) theProgressCtl_->setShaveMessage(*text);
}

void AppController::runEnded(bool completed) {
    if (completed && !userHasCanceled_) {
        setupProgress(QStringLiteral("Calculations complete!"), QStringLiteral(" "),
                      QStringLiteral(" "), QStringLiteral("Korvale Done"), -1, 0, 1, 1, false);
        if (CurrentBool(*store_, "playSoundWhenDone")) PlayCompletionSound();
        // Quitting closes every window; the finished run's window lets it.
        if (theProgressCtl_) theProgressCtl_->window()->closable = true;
        emit runFinished(true);
        emit quitRequested();
        return;
    }
    // Show the settings window before the progress window goes, so the
    // program never has no window and quits by itself.
    showSettingsWindow();
    if (theProgressCtl_) {
        theProgressCtl_->close();
        theProgressCtl_.release()->deleteLater();
    }
    emit runFinished(false);
}

PrefStruct AppController::getPrefStruct() {
    try {
        thePrefs_ = store_->prefStruct();
    } catch (const std::invalid_argument& e) {
        throw MessageError(std::string("Korvale cannot read its settings (") + store_->fileName() +
                           "): " + e.what());
    }
    return thePrefs_;
}

QStringList AppController::getInputFiles() { return mFilesToOpen_; }

std::optional<QString> AppController::getHolesFile() { return holesFile_; }

std::vector<std::pair<std::string, std::string>> AppController::getDefaultValues() {
    return DefaultValueTexts();
}

bool AppController::shouldStopCalculating() { return userHasCanceled_; }

int AppController::postError(const std::optional<QString>& message,
                             const std::optional<QString>& title, const QStringList& buttons,
                             short defaultButton, double /*dismissIn: alerts wait for the user*/) {
    AlertSpec spec;
    spec.message = message;
    spec.title = title;
    spec.buttons = buttons;
    spec.defaultButton = defaultButton;
    return RunAlert(spec, alertParent());
}

std::string AppController::settingText(const std::string& key) {
    const SettingInfo* info = FindSetting(key);
    if (!info) return {};
    return CurrentOrDefault(*store_, info->key);
}

std::string AppController::logFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

bool AppController::simulationFilesRequested() {
    const Qt::KeyboardModifiers held = modifiers_();
    return held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::AltModifier);
}

void AppController::setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source) {
    modifiers_ = std::move(source);
}

QWidget* AppController::alertParent() const {
    if (theProgressCtl_ && theProgressCtl_->window()->isVisible()) return theProgressCtl_->window();
    return mainWindow_->isVisible() ? mainWindow_ : nullptr;
}

}  // namespace korvale
