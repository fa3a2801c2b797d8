/*
 * Holds the progress state shared between the threads that report it and the one that draws it,
 * under a single mutex. Changes to the texts or figures raise a serial number, so a reader can
 * tell cheaply whether a new view is worth copying. Pausing doesn't stop a thread by itself: one
 * is held when it calls waitWhilePaused, until a resume or its own release condition lets it go.
 */
#include "shell/ProgressFeed.h"

#include <QElapsedTimer>
#include <chrono>

#include "shell/ShellLog.h"

namespace korvale {

namespace {

// The first call starts the timer and reads close to 0; C++ runs that start once even if two
// threads arrive together.
double MonotonicSeconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

ProgressFeed::ProgressFeed() : clock_(MonotonicSeconds) {}

void ProgressFeed::setClock(std::function<double()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

void ProgressFeed::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The serial runs on across the reset: 41 becomes 42, not 0, so a reader that last saw 41
    // notices the emptied state.
    const std::uint64_t serial = state_.serial + 1;
    state_ = View{};
    state_.serial = serial;
    progress_ = RunProgress{};
}

void ProgressFeed::setupProgress(const std::optional<QString>& progMessage,
                                 const std::optional<QString>& shaveMessage,
                                 const std::optional<QString>& envMessage,
                                 const std::optional<QString>& title, double min, double max,
                                 double cur, bool indeterminate) {
    qCDebug(lcProgress) << "setting up progress window.";
    std::lock_guard<std::mutex> lock(mutex_);
    setText(&View::progMessage, progMessage, "Current String is:%1; Setting the Message to %2");
    setText(&View::shaveMessage, shaveMessage,
            "Current Shave String is:%1; Setting the Message to %2");
    setText(&View::envMessage, envMessage,
            "Current Envelope String is:%1; Setting the Message to %2");
    setText(&View::title, title, "Current Title is:%1; Setting the Title to %2");
    // Named so that the UTF-8 bytes outlive the constData() pointers passed below; absent text
    // goes in as null, not as an empty string.
    const QByteArray prog = progMessage ? progMessage->toUtf8() : QByteArray();
    const QByteArray env = envMessage ? envMessage->toUtf8() : QByteArray();
    progress_.setupProgress(progMessage ? prog.constData() : nullptr,
                            envMessage ? env.constData() : nullptr, min, max, cur, indeterminate,
                            clock_());
    state_.setupSeen = true;
    ++state_.serial;
}

void ProgressFeed::progress(double x) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.progress(x, clock_());
    ++state_.serial;
}

void ProgressFeed::setProgMessage(const std::optional<QString>& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    setText(&View::progMessage, text, "Current String is:%1; Setting the Message to %2");
}

void ProgressFeed::setProgTitle(const std::optional<QString>& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    setText(&View::title, text, "Current Title is:%1; Setting the Title to %2");
}

void ProgressFeed::setEnvMessage(const std::optional<QString>& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    setText(&View::envMessage, text, "Current Envelope String is:%1; Setting the Message to %2");
    if (text) progress_.setEnvMessage(text->toUtf8().constData(), clock_());
}

void ProgressFeed::setShaveMessage(const std::optional<QString>& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    setText(&View::shaveMessage, text, "Current Shave String is:%1; Setting the Message to %2");
}

// The caller must hold mutex_. Absent text keeps the old value, while an empty string replaces it;
// the serial goes up even if the new text equals the old.
void ProgressFeed::setText(QString View::*field, const std::optional<QString>& text,
                           const char* what) {
    if (!text) return;
    qCDebug(lcProgress).noquote() << QString::fromLatin1(what).arg(state_.*field, *text);
    state_.*field = *text;
    ++state_.serial;
}

void ProgressFeed::pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.pause(clock_());
    paused_ = true;
    ++state_.serial;
}

void ProgressFeed::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.resume(clock_());
        paused_ = false;
        ++state_.serial;
    }
    resumed_.notify_all();
}

bool ProgressFeed::paused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paused_;
}

void ProgressFeed::waitWhilePaused(const std::function<bool()>& released) const {
    std::unique_lock<std::mutex> lock(mutex_);
    while (paused_) {
        // `released` may read state of other threads: asked without the lock.
        lock.unlock();
        // Leaves with the lock already given up, which unique_lock's destructor allows for.
        // Without a `released` function only a resume ends the wait.
        if (released && released()) return;
        lock.lock();
        // The 20 ms limit gets `released` asked again though nothing notifies for it. The
        // predicate is tested before sleeping, so a resume that came while the lock was down isn't
        // missed.
        resumed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !paused_; });
    }
}

ProgressFeed::View ProgressFeed::view() const {
    std::lock_guard<std::mutex> lock(mutex_);
    View v = state_;
    // Worked out at the time of reading, so the figure can differ between two views with the same
    // serial.
    v.figure = progress_.figure(clock_());
    v.minValue = progress_.minValue();
    v.maxValue = progress_.maxValue();
    return v;
}

std::uint64_t ProgressFeed::serial() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_.serial;
}

}  // namespace korvale
