#include "shell/ProgressController.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "shell/Alert.h"
#include "shell/ModalSession.h"
#include "shell/ShellLog.h"

namespace korvale {

namespace {

// The bar works in integers; a double range maps onto this many units.
constexpr int kBarScale = 10000;

double MonotonicSeconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : QWidget(parent) {}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    if (closable)
        event->accept();
    else
        event->ignore();
}

ProgressController::ProgressController(QObject* parent)
    : QObject(parent), window_(new ProgressWindow), clock_(MonotonicSeconds) {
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
    timeLeftPrompt_ = new QLabel(QStringLiteral("Time left:"), window_);
    timeLeft_ = new QLabel(QStringLiteral("unknown"), window_);
    pauseButton_ = new QPushButton(QStringLiteral("Pause"), window_);
    stopButton_ = new QPushButton(QStringLiteral("Stop"), window_);
    stopButton_->setHidden(true);
    pauseButton_->setAutoDefault(false);
    stopButton_->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(timeLeftPrompt_);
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
}

ProgressController::~ProgressController() {
    if (pauseLoop_) pauseLoop_->exit(0);
    delete window_;
}

void ProgressController::setProgMessage(const QString& text) {
    qCInfo(lcShell).noquote() << QStringLiteral("Current String is:%1; Setting the Message to %2")
                                     .arg(message_->text(), text);
    message_->setText(text);
}

void ProgressController::setShaveMessage(const QString& text) {
    qCInfo(lcShell).noquote() << QStringLiteral(
                                     "Current Shave String is:%1; Setting the Message to %2")
                                     .arg(message_->text(), text);
    shaveText_->setText(text);
}

void ProgressController::setEnvelopeMessage(const QString& text) {
    qCInfo(lcShell).noquote() << QStringLiteral(
                                     "Current Envelope String is:%1; Setting the Message to %2")
                                     .arg(message_->text(), text);
    envelopeText_->setText(text);
}

void ProgressController::setProgTitle(const QString& text) {
    qCInfo(lcShell).noquote() << QStringLiteral("Current Title is:%1; Setting the Title to %2")
                                     .arg(window_->windowTitle(), text);
    window_->setWindowTitle(text);
}

void ProgressController::setIncrements(short increments) { model_.mNumIncrements = increments; }

void ProgressController::setIndeterminate(bool flag) {
    model_.indeterminate = flag;
    updateBar();
}

bool ProgressController::isIndeterminate() const { return model_.indeterminate; }

void ProgressController::setProgMinValue(double v) {
    model_.setProgMinValue(v);
    updateBar();
}

void ProgressController::setProgMaxValue(double v) {
    model_.setProgMaxValue(v);
    updateBar();
}

void ProgressController::setProgMin(double min, double max, double cur) {
    const bool determinate = model_.setProgMinMaxCur(min, max, cur);
    timeLeftPrompt_->setHidden(!determinate);
    timeLeft_->setHidden(!determinate);
    if (determinate) timeLeft_->setText(QStringLiteral("unknown"));
    updateBar();
    redrawNow();
}

void ProgressController::thisMuchCompleted(double x) {
    const ProgressModel::Step step = model_.thisMuchCompleted(x, clock_());
    if (!step.moved) return;
    updateBar();
    timeLeft_->setText(step.timeLeft);
    redrawNow();
}

void ProgressController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ProgressController::close() {
    window_->closable = true;
    window_->close();
}

void ProgressController::pause() {
    if (pauseButton_->text() == QLatin1String("Pause")) {
        qCInfo(lcShell) << "Pause calculation.";
        timeLeft_->setText(QStringLiteral("[Paused]"));
        pauseButton_->setText(QStringLiteral("Resume"));
        stopButton_->setHidden(false);
        int result = 0;
        {
            ModalSession session;
            QEventLoop loop;
            pauseLoop_ = &loop;
            result = loop.exec();
            pauseLoop_ = nullptr;
        }
        qCInfo(lcShell).noquote() << QStringLiteral("Modal result:%1").arg(result);
    } else {
        qCInfo(lcShell) << "Resume calculation.";
        timeLeft_->setText(QStringLiteral("[Paused]"));
        pauseButton_->setText(QStringLiteral("Pause"));
        stopButton_->setHidden(true);
        if (pauseLoop_) pauseLoop_->exit(1001);
    }
}

void ProgressController::stop() {
    qCInfo(lcShell) << "Stop calculation.";
    AlertSpec spec;
    spec.title = QStringLiteral("Stop the run?");
    spec.message = QStringLiteral("Are you sure? You'll have to start over.");
    spec.buttons = {QStringLiteral("Stop the Calculation"), QStringLiteral("Continue")};
    // The pause session goes on; the stop takes effect once the user resumes
    // and the engine gets its answer.
    if (RunAlert(spec, window_) == 1000) emit userCanceled();
}

void ProgressController::updateBar() {
    if (model_.indeterminate) {
        progBar_->setRange(0, 0);
        return;
    }
    progBar_->setRange(0, kBarScale);
    const double span = model_.maxValue - model_.minValue;
    double fraction = span != 0 ? (model_.value - model_.minValue) / span : 0;
    if (!std::isfinite(fraction)) fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    progBar_->setValue(static_cast<int>(std::lround(fraction * kBarScale)));
}

void ProgressController::redrawNow() {
    if (window_->isVisible()) window_->repaint();
    if (redrawPauseMs_ > 0) QThread::msleep(static_cast<unsigned long>(redrawPauseMs_));
}

}  // namespace korvale
