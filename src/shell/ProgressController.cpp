/*
 * Shows a run's progress and takes the user's pause and stop. A timer polls the feed, and redraw
 * copies its view into the widgets only where something differs, so message traffic doesn't drive
 * the drawing. Pause and resume go straight to the feed, while a stop is first confirmed in an
 * alert and then announced by a signal.
 */
#include "shell/ProgressController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/AlertAnswer.h"
#include "shell/Alert.h"
#include "shell/ShellLog.h"

namespace korvale {

namespace {

// The bar works in integers; a fraction maps onto this many units.
constexpr int kBarScale = 10000;

// Only ever raises `changed`, so a chain of calls can share one flag and a later unchanged label
// doesn't clear it.
void SetTextIfChanged(QLabel* label, const QString& text, bool& changed) {
    if (label->text() == text) return;
    label->setText(text);
    changed = true;
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : QWidget(parent) {}

// Covers closes from code too: window_->close() is refused until closable is set.
void ProgressWindow::closeEvent(QCloseEvent* event) {
    if (closable)
        event->accept();
    else
        event->ignore();
}

ProgressController::ProgressController(ProgressFeed* feed, QObject* parent)
    : QObject(parent), window_(new ProgressWindow) {
    if (!feed) {
        ownFeed_ = std::make_unique<ProgressFeed>();
        feed = ownFeed_.get();
    }
    feed_ = feed;

    window_->setObjectName(QStringLiteral("Progress"));
    window_->setWindowTitle(QStringLiteral("Progress"));
    window_->setMinimumWidth(460);

    message_ = new QLabel(window_);
    message_->setWordWrap(true);
    shaveText_ = new QLabel(window_);
    envelopeText_ = new QLabel(window_);
    progBar_ = new QProgressBar(window_);
    progBar_->setTextVisible(false);
    progBar_->setRange(0, kBarScale);
    timeLeft_ = new QLabel(QStringLiteral("unknown"), window_);
    pauseButton_ = new QPushButton(QStringLiteral("Pause"), window_);
    stopButton_ = new QPushButton(QStringLiteral("Stop"), window_);
    pauseButton_->setAutoDefault(false);
    stopButton_->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(timeLeft_);
    bottom->addStretch(1);
    bottom->addWidget(stopButton_);
    bottom->addWidget(pauseButton_);

    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(message_);
    layout->addWidget(shaveText_);
    layout->addWidget(envelopeText_);
    layout->addWidget(progBar_);
    layout->addLayout(bottom);

    connect(pauseButton_, &QPushButton::clicked, this, &ProgressController::pause);
    connect(stopButton_, &QPushButton::clicked, this, &ProgressController::stop);
    // The timer keeps running inside modal sessions (their loops serve it),
    // so the window stays current while an alert is up.
    timer_.setInterval(1000 / kRedrawsPerSecond);
    connect(&timer_, &QTimer::timeout, this, &ProgressController::redraw);
    timer_.start();
    redraw();
}

ProgressController::~ProgressController() {
    // An engine still waiting in a pause is let go.
    if (paused_) feed_->resume();
    // Made without a parent, so it has to be deleted here; its labels, buttons and layouts go with
    // it.
    delete window_;
}

void ProgressController::refresh() { redraw(); }

// Stopping outranks paused, and both outrank the estimate. The estimate comes from drawn_, so
// redraw must store the new view before calling this.
QString ProgressController::timeLeftText() const {
    if (stopping_) return QStringLiteral("Stopping…");
    if (isPaused()) return QStringLiteral("[Paused]");
    const RunProgress::Figure& f = drawn_.figure;
    if (!f.secondsLeft) return QStringLiteral("unknown");
    return QString::fromStdString(AboutTimeLeft(*f.secondsLeft));
}

void ProgressController::redraw() {
    bool changed = false;
    // An unchanged serial lets a tick skip the view copy. The other conditions force one: the
    // first draw has nothing to compare with, and a time left can move with the clock although no
    // message came.
    if (!drawnOnce_ || feed_->serial() != drawn_.serial || drawn_.figure.secondsLeft ||
        isPaused() || stopping_) {
        const ProgressFeed::View v = feed_->view();
        SetTextIfChanged(message_, v.progMessage, changed);
        SetTextIfChanged(shaveText_, v.shaveMessage, changed);
        SetTextIfChanged(envelopeText_,
                         QString::fromStdString(EnvelopeTextShown(v.envMessage.toStdString())),
                         changed);
        if (!v.title.isEmpty() && window_->windowTitle() != v.title) {
            window_->setWindowTitle(v.title);
            changed = true;
        }
        const RunProgress::Figure& f = v.figure;
        // A range of 0 to 0 is Qt's busy bar. Otherwise a fraction of 0.256 becomes 2560 of 10000.
        const int barMax = f.determinate ? kBarScale : 0;
        const int barValue =
            f.determinate ? static_cast<int>(std::lround(f.fraction * kBarScale)) : 0;
        if (progBar_->maximum() != barMax || progBar_->value() != barValue) {
            progBar_->setRange(0, barMax);
            progBar_->setValue(barValue);
            changed = true;
        }
        // Equal means out of step here: the label is to be hidden exactly when the bar is busy.
        if (timeLeft_->isHidden() == f.determinate) {
            timeLeft_->setHidden(!f.determinate);
            changed = true;
        }
        drawn_ = v;
        drawnOnce_ = true;
        // The window stays hidden until the feed has had its setup call.
        if (v.setupSeen && !window_->isVisible()) showWindow();
    }
    SetTextIfChanged(timeLeft_, timeLeftText(), changed);
    // Counts one per pass, however many widgets changed.
    if (changed) ++redraws_;
}

void ProgressController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ProgressController::close() {
    // The timer stops first because a later tick could find the window hidden and show it again.
    timer_.stop();
    window_->closable = true;
    window_->close();
}

void ProgressController::pause() {
    if (!paused_) {
        qCInfo(lcShell) << "Pause calculation.";
        paused_ = true;
        feed_->pause();
        pauseButton_->setText(QStringLiteral("Resume"));
    } else {
        qCInfo(lcShell) << "Resume calculation.";
        resumeRun();
    }
    redraw();
}

void ProgressController::resumeRun() {
    paused_ = false;
    feed_->resume();
    pauseButton_->setText(QStringLiteral("Pause"));
}

void ProgressController::stop() {
    qCInfo(lcShell) << "Stop calculation.";
    // The pointer clears itself when the alert is destroyed, so after Continue the question can be
    // asked again.
    if (stopQuestion_ || stopping_) return;  // asked already
    AlertSpec spec;
    spec.title = QStringLiteral("Stop the run?");
    spec.message = QStringLiteral("Are you sure? You'll have to start over.");
    spec.buttons = {QStringLiteral("Stop the Calculation"), QStringLiteral("Continue")};
    // The question is a modal session of the window, opened without a loop
    // of its own: the engine waits at its next request until it is
    // answered, and the main thread goes on meanwhile.
    stopQuestion_ = OpenAlert(spec, window_, [this](int answer) {
        // Any answer but the first button's leaves the run going.
        if (answer == ButtonAnswer(0)) confirmStop();
    });
}

void ProgressController::confirmStop() {
    stopping_ = true;
    pauseButton_->setEnabled(false);
    stopButton_->setEnabled(false);
    // Sent before the resume, so directly connected slots have run before resumeRun lets a paused
    // engine go.
    emit userCanceled();
    // A paused run ends too: one decision is enough.
    if (paused_) resumeRun();
    redraw();
}

}  // namespace korvale
