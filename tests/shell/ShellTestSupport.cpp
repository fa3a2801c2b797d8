/*
 * Lets tests drive the desktop program's windows with nobody at the screen and no real engine. A
 * global environment creates the one QApplication before any test runs and keeps a watchdog that
 * ends forgotten modal sessions. A Script is a queue of steps polled by a timer, so it goes on
 * working while an alert or a paused window runs an event loop of its own. The fixture joins an
 * AppController to a settings file and to a FakeEngine, whose runs note their arguments and then
 * call the body set by the test. Set that body before calling begin().
 */
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "engine/SettingsTable.h"
#include "shell/ModalSession.h"
#include "store/SettingsStore.h"

namespace korvale::testing {

namespace {

// One QApplication for the whole test program, on the offscreen platform
// unless the caller chose another.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Must come before the QApplication is constructed, since that is when Qt picks its
        // platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // Otherwise closing a window in one test could ask the shared application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        QLoggingCategory::setFilterRules(QStringLiteral("korvale.*.info=false"));
        previousHandler_ = qInstallMessageHandler(&QtEnvironment::FilterMessages);
        watchdog_ = std::make_unique<QTimer>();
        QObject::connect(watchdog_.get(), &QTimer::timeout, [this] { EndForgottenSessions(); });
        watchdog_->start(1000);
    }
    void TearDown() override {
        // The timer goes first, while the application it depends on still exists.
        watchdog_.reset();
        app_.reset();
    }

  private:
    // The offscreen platform's remarks on what it cannot do are noise here.
    static void FilterMessages(QtMsgType type, const QMessageLogContext& context,
                               const QString& text) {
        if (text.startsWith(QLatin1String("This plugin does not support"))) return;
        if (previousHandler_) previousHandler_(type, context, text);
    }

    // A test whose script failed would otherwise wait forever in an alert
    // or a paused progress window: end those after a while and fail.
    void EndForgottenSessions() {
        // Called once a second. It remembers which session it saw last and since when; a different
        // one, or none, restarts the clock. A session that stays the same is ended about ten ticks
        // after it was first seen.
        QWidget* modal = QApplication::activeModalWidget();
        QPushButton* resume = nullptr;
        // A paused progress window is not reported as the active modal widget, so its Resume
        // button is looked up and stands in for the session.
        if (!modal && ModalSession::active()) {
            // A paused progress window: its Pause button reads "Resume".
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QPushButton* b : top->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("Resume")) resume = b;
            modal = resume;
        }
        if (modal != lastModal_) {
            lastModal_ = modal;
            modalSince_.start();
            return;
        }
        if (!modal || modalSince_.elapsed() < 10000) return;
        ADD_FAILURE() << "a modal session was left open; ending it";
        // The message box has to be tried before the general dialog, because it is a QDialog too.
        // A box without buttons falls through to reject().
        if (resume)
            resume->click();
        else if (auto* box = qobject_cast<QMessageBox*>(modal); box && !box->buttons().isEmpty())
            box->buttons().first()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        // Gives whatever is open next a full waiting period, even if it is the same widget.
        lastModal_ = nullptr;
    }

    // Static because Qt takes a plain function as message handler, which has no object to look in.
    static inline QtMessageHandler previousHandler_ = nullptr;
    std::unique_ptr<QTimer> watchdog_;
    QWidget* lastModal_ = nullptr;
    QElapsedTimer modalSince_;

    // QApplication keeps references to argc and argv, so they are members that outlive it, not
    // locals of SetUp(). The name is an array because argv needs writable characters.
    int argc_ = 1;
    char name_[16] = "test_shell";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation, hence before the tests run. GoogleTest takes ownership
// of the object, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class FakeRun : public EngineRun {
  public:
    FakeRun(FakeEngine* engine, Host* host) : engine_(engine), host_(host) {}
    bool runAnalysis(const std::vector<std::string>& paths, const std::string& holes) override {
        // The call is recorded before the body runs, so the body can already rely on these fields.
        // Its result is passed on unchanged.
        ++engine_->runs;
        engine_->lastPaths = paths;
        engine_->lastHoles = holes;
        return engine_->body(*host_, paths, holes);
    }

  private:
    FakeEngine* engine_;
    Host* host_;
};

}  // namespace

// Qt events are handled while waiting, so timers and queued clicks go on. Returns false on
// timeout, which lets a condition that is never true serve as a plain pause.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    return QTest::qWaitFor(cond, timeoutMs);
}

QMessageBox* ActiveMessageBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QStringList ButtonTexts(QMessageBox* box) {
    QStringList texts;
    // The box's own button box gives the order on screen.
    if (auto* buttons = box->findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : buttons->buttons()) texts << b->text();
    return texts;
}

// Compares the whole text, including any ampersand that marks a shortcut, and returns null if no
// button matches.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

Script::Script() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &Script::tick);
}

// A step returns true when it is finished and false to be called again at the next tick.
Script& Script::step(std::function<bool()> fn) {
    steps_.push_back(std::move(fn));
    return *this;
}

Script& Script::run(std::function<void()> fn) {
    return step([fn = std::move(fn)] {
        fn();
        return true;
    });
}

Script& Script::waitFor(std::function<bool()> cond, int timeoutMs) {
    // A condition that never comes fails the test instead of hanging it
    // inside a modal session nobody would end.
    auto clock = std::make_shared<QElapsedTimer>();
    // The clock is shared because the lambda is not mutable and copies of it must use the same
    // one.
    return step([clock, timeoutMs, cond = std::move(cond)] {
        // Starts at the step's first tick, not when the script is built, so time spent in earlier
        // steps does not count.
        if (!clock->isValid()) clock->start();
        if (cond()) return true;
        if (clock->elapsed() < timeoutMs) return false;
        ADD_FAILURE() << "a script step waited " << timeoutMs << " ms in vain";
        // Reports the step as finished despite the failure, so later steps still run and can close
        // what is open.
        return true;
    });
}

Script& Script::waitMs(int ms) {
    auto clock = std::make_shared<QElapsedTimer>();
    return step([clock, ms] {
        if (!clock->isValid()) clock->start();
        return clock->elapsed() >= ms;
    });
}

// Takes a function, not a button, because the button may not exist yet when the script is built.
Script& Script::click(std::function<QAbstractButton*()> button) {
    return run([button = std::move(button)] {
        QAbstractButton* b = button();
        EXPECT_NE(b, nullptr);
        // The click is queued so that it happens after this tick has returned. A click that opens
        // a modal loop would otherwise hold up the step and with it the rest of the script.
        if (b) QTimer::singleShot(0, b, &QAbstractButton::click);
    });
}

Script& Script::clickAlertButton(const QString& text) {
    waitFor([] { return ActiveMessageBox() != nullptr; });
    return run([text] {
        // Looked up again, since the wait before it may have timed out with no box open.
        QMessageBox* box = ActiveMessageBox();
        QAbstractButton* button = box ? ButtonNamed(box, text) : nullptr;
        if (button)
            QTimer::singleShot(0, button, &QAbstractButton::click);
        else
            ADD_FAILURE() << "no alert button " << text.toStdString();
    });
}

void Script::start() { timer_.start(); }

void Script::tick() {
    if (done()) {
        timer_.stop();
        return;
    }
    // Steps may open nothing modal themselves, so a tick never nests.
    if (steps_[next_]()) ++next_;
}

EngineFactory FakeEngine::factory() {
    // The factory and its runs keep a plain pointer to this FakeEngine, which must outlive them.
    // Each new run replaces the stored cancel token.
    return [this](Host* host, const PrefStruct*, CancelToken token) -> std::unique_ptr<EngineRun> {
        cancel = std::move(token);
        return std::make_unique<FakeRun>(this, host);
    };
}

ControllerFixture::ControllerFixture() {
    auto store = std::make_unique<SettingsStore>(dir.file("Korvale.conf"));
    // Done before the store is handed over, so the controller never sees the sound switched on.
    store->setText("playSoundWhenDone", "NO");
    controller = std::make_unique<AppController>(std::move(store), engine.factory());
    // Both signals are connected before start(), so none can be missed.
    QObject::connect(controller.get(), &AppController::runFinished,
                     [this](bool completed) { finished.push_back(completed); });
    QObject::connect(controller.get(), &AppController::quitRequested, [this] { ++quitRequests; });
    controller->start();
    EXPECT_TRUE(WaitUntil([this] { return controller->workerReady(); }));
}

ControllerFixture::~ControllerFixture() = default;

// Changes the store only; an open editor shows the new value after its refresh().
void ControllerFixture::set(const std::string& key, const std::string& value) {
    controller->store().setText(key, value);
}

std::string ControllerFixture::current(const std::string& key) const {
    // The lookup is dereferenced unchecked, so the key must be in the settings table.
    return controller->store().currentText(*FindSetting(key));
}

QString ControllerFixture::existing(const std::string& name) {
    // A file already there keeps its contents; a missing one is created empty.
    if (!std::filesystem::exists(dir.file(name))) dir.write(name, "");
    return QString::fromStdString(dir.file(name));
}

void ControllerFixture::begin(const QStringList& files) {
    controller->openFiles(files);
    controller->beginAnalysis();
}

}  // namespace korvale::testing
