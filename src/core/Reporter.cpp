/*
 * Passes a run's progress, texts, alerts and stop checks on to the host, and still works when that
 * host is null. setupProgress opens a phase and sets the threshold from which progress then thins
 * out its values. Phase messages and titles are also remembered as the current step, and alert
 * texts as the last alert, whether or not a host is there.
 */
#include "core/Reporter.h"

#include <utility>

#include "core/AlertAnswer.h"
#include "core/Errors.h"
#include "core/Host.h"

namespace korvale {

namespace {

const char* TextOrNone(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

}  // namespace

ProgressPhase Phase(std::string message, double min, double max, double cur) {
    ProgressPhase phase;
    phase.message = std::move(message);
    phase.min = min;
    phase.max = max;
    phase.cur = cur;
    return phase;
}

ProgressPhase Indeterminate(std::string message) {
    ProgressPhase phase;
    phase.message = std::move(message);
    phase.min = phase.max = phase.cur = -1;
    phase.indeterminate = true;
    return phase;
}

// verbose is bound by reference, so the caller's bool must outlive this object.
Reporter::Reporter(Host* host, const bool& verbose, CancelToken cancel)
    : host_(host), verbose_(verbose), cancel_(std::move(cancel)) {}

Reporter::~Reporter() = default;

void Reporter::setupProgress(const ProgressPhase& phase) {
    if (!phase.message.empty())
        step_ = phase.message;
    else if (phase.title && !phase.title->empty())
        step_ = *phase.title;
    if (host_)
        host_->setupProgress(phase.message.c_str(), TextOrNone(phase.shaveMessage),
                             TextOrNone(phase.envMessage), TextOrNone(phase.title),
                             phase.increments, phase.min, phase.max, phase.cur,
                             phase.indeterminate);
    progLast_ = phase.min;
    // With a range of 0 to 200 and 10 calls the step is 20: progress(20) is dropped, 20.5 is
    // forwarded, and the next value must exceed 40.5.
    progStep_ = (phase.max - phase.min) / progressCalls_;
}

void Reporter::progress(double x) {
    if (x > progLast_ + progStep_) {
        if (host_) host_->progress(x);
        progLast_ = x;
    }
}

void Reporter::setProgMessage(const std::string& text) {
    if (!text.empty()) step_ = text;
    if (host_) host_->setProgMessage(text.c_str());
}
void Reporter::setProgTitle(const std::string& text) {
    if (!text.empty()) step_ = text;
    if (host_) host_->setProgTitle(text.c_str());
}
void Reporter::setEnvMessage(const std::string& text) {
    if (host_) host_->setEnvMessage(text.c_str());
}
void Reporter::setShaveMessage(const std::string& text) {
    if (host_) host_->setShaveMessage(text.c_str());
}

int Reporter::postError(const Alert& alert) {
    lastAlert_ = alert.message;
    if (!host_) return alert.defaultButton < 0 ? 0 : alert.defaultButton;
    // Host answers count from kFirstButtonAnswer; taking it off gives the zero-based index that
    // the path without a host returns directly.
    return host_->postError(alert.message.c_str(), alert.title.c_str(), alert.buttons,
                            alert.defaultButton, alert.dismissIn) -
           kFirstButtonAnswer;
}

bool Reporter::shouldStopCalculating() {
    // A cancelled token settles the answer without asking the host.
    return cancel_.Cancelled() || (host_ && host_->shouldStopCalculating());
}

void Reporter::StopCheck() {
    if (shouldStopCalculating()) throw StopRequested{};
}

void Reporter::Log(const std::string& text) {
    if (verbose_ && logSink_) logSink_(text);
}

void Reporter::OpenLog(LogSink sink) { logSink_ = std::move(sink); }

void Reporter::CloseLog() { logSink_ = nullptr; }

}  // namespace korvale
