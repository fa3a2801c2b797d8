/*
 * Carries the engine's calls from the worker thread to the shell on the main thread. Progress
 * calls go straight to the feed, when there is one; questions go through the pump as closures, and
 * the worker waits until the answer is back. Most Host calls first run settle(), which shows a
 * note that postError held back, so that alerts keep their order. A closed pump surfaces as
 * StopRequested, which unwinds the engine.
 */
#include "shell/BridgeHost.h"

#include <utility>

#include "core/AlertAnswer.h"
#include "engine/Calculator.h"
#include "shell/MessagePump.h"
#include "shell/ProgressFeed.h"
#include "shell/ShellHost.h"

namespace korvale {

namespace {

// Engine texts are UTF-8; a null text is "none". Copied now, because the
// engine's buffer may be gone by the time the main thread reads it.
std::optional<QString> Text(const char* text) {
    if (!text) return std::nullopt;
    return QString::fromUtf8(text);
}

// A missing or empty title counts as an error too, so a buttonless alert is held as a note only
// when it has some other, non-empty title.
bool IsErrorTitle(const std::optional<QString>& title) {
    return !title || title->isEmpty() || *title == QLatin1String("Korvale Error");
}

}  // namespace

std::string HostVersionText() { return KORVALE_VERSION_TEXT; }

BridgeHost::BridgeHost(MessagePump* pump, ShellHost* shell, ProgressFeed* feed)
    : pump_(pump), shell_(shell), feed_(feed) {}

void BridgeHost::startRun(CancelToken cancel) { cancel_ = std::move(cancel); }

template <typename R, typename F>
R BridgeHost::ask(F&& fn) {
    try {
        return pump_->request<R>(std::function<R()>(std::forward<F>(fn)));
    } catch (const MessagePump::Closed&) {
        throw StopRequested{};
    }
}

template <typename R, typename F>
R BridgeHost::askForReply(F&& fn) {
    try {
        return pump_->requestReply<R>(
            std::function<void(std::function<void(R)>)>(std::forward<F>(fn)));
    } catch (const MessagePump::Closed&) {
        throw StopRequested{};
    }
}

void BridgeHost::settle() {
    if (!heldNote_) return;
    // The note is copied out and cleared before the alert, because showAlert can throw
    // StopRequested; the settle() in runEnded then finds nothing left to show.
    const Note note = *heldNote_;
    heldNote_.reset();
    showAlert(note.message, note.title, {}, -1, note.dismissIn);
}

void BridgeHost::setupProgress(const char* progMessage, const char* shaveMessage,
                               const char* envMessage, const char* title, short /*increments*/,
                               double min, double max, double cur, bool indeterminate) {
    // Runs even without a feed, since a held note has to come out whether or not progress is
    // displayed.
    settle();
    if (feed_)
        feed_->setupProgress(Text(progMessage), Text(shaveMessage), Text(envMessage), Text(title),
                             min, max, cur, indeterminate);
}

void BridgeHost::progress(double x) {
    settle();
    if (feed_) feed_->progress(x);
}

void BridgeHost::setProgMessage(const char* text) {
    settle();
    if (feed_) feed_->setProgMessage(Text(text));
}

void BridgeHost::setProgTitle(const char* text) {
    settle();
    if (feed_) feed_->setProgTitle(Text(text));
}

void BridgeHost::setEnvMessage(const char* text) {
    settle();
    if (feed_) feed_->setEnvMessage(Text(text));
}

void BridgeHost::setShaveMessage(const char* text) {
    settle();
    if (feed_) feed_->setShaveMessage(Text(text));
}

int BridgeHost::showAlert(const std::optional<QString>& message,
                          const std::optional<QString>& title, const QStringList& buttons,
                          short defaultButton, double dismissIn) {
    // The closure owns copies of the texts and of the shell pointer, and the answer callback is
    // handed on to the shell, so the reply can come after the closure itself has returned.
    return askForReply<int>([shell = shell_, message, title, buttons, defaultButton,
                             dismissIn](std::function<void(int)> answer) {
        shell->postError(message, title, buttons, defaultButton, dismissIn, std::move(answer));
    });
}

int BridgeHost::postError(const char* message, const char* title,
                          const std::vector<std::string>& buttons, short defaultButton,
                          double dismissIn) {
    QStringList titles;
    for (const std::string& b : buttons) titles << QString::fromStdString(b);
    const std::optional<QString> m = Text(message), t = Text(title);
    if (titles.isEmpty() && !IsErrorTitle(t)) {
        // A note: its only button is OK, whenever it is shown.
        settle();
        // Holding a note does not touch the pump, so a closed one has to be noticed here for this
        // path to stop the engine like the others.
        if (pump_->isClosed()) throw StopRequested{};
        heldNote_ = Note{m, t, dismissIn};
        return kFirstButtonAnswer;
    }
    if (titles.isEmpty()) {
        // The error says precisely what the note before it said in general.
        heldNote_.reset();
    } else {
        // An alert with buttons is a question of its own, so the held note is shown and answered
        // before it.
        settle();
    }
    return showAlert(m, t, titles, defaultButton, dismissIn);
}

bool BridgeHost::shouldStopCalculating() {
    if (pump_->isClosed()) return true;
    // A paused run waits here, on this thread; the main thread goes on.
    if (feed_)
        feed_->waitWhilePaused(
            [this] { return pump_->isClosed() || (cancel_ && cancel_->Cancelled()); });
    // The wait also ends when the pump closes, so this is asked again before settle() tries to
    // show an alert through it.
    if (pump_->isClosed()) return true;
    settle();
    // Before the first startRun there is no token, and while the pump holds for the worker the
    // token is passed over; both cases ask the shell.
    if (cancel_ && !pump_->holdingForWorker()) return cancel_->Cancelled();
    try {
        return pump_->request<bool>([shell = shell_] { return shell->shouldStopCalculating(); });
    } catch (const MessagePump::Closed&) {
        return true;
    }
}

std::vector<std::pair<std::string, std::string>> BridgeHost::getDefaultValues() {
    settle();
    using Table = std::vector<std::pair<std::string, std::string>>;
    return ask<Table>([shell = shell_] { return shell->getDefaultValues(); });
}

std::string BridgeHost::versionText() { return HostVersionText(); }

std::string BridgeHost::logFolder() {
    settle();
    return ask<std::string>([shell = shell_] { return shell->logFolder(); });
}

std::string BridgeHost::settingText(const std::string& key) {
    settle();
    return ask<std::string>([shell = shell_, key] { return shell->settingText(key); });
}

std::vector<std::pair<std::string, std::string>> BridgeHost::settingTexts() {
    settle();
    using Table = std::vector<std::pair<std::string, std::string>>;
    // The whole loop runs inside one request, so the worker makes a single round trip however many
    // settings there are; the keys and their order come from getDefaultValues.
    return ask<Table>([shell = shell_] {
        Table texts;
        for (const auto& entry : shell->getDefaultValues())
            texts.emplace_back(entry.first, shell->settingText(entry.first));
        return texts;
    });
}

bool BridgeHost::simulationFilesRequested() {
    settle();
    return ask<bool>([shell = shell_] { return shell->simulationFilesRequested(); });
}

void BridgeHost::workerStarted() {
    pump_->post([shell = shell_] { shell->workerStarted(); });
}

PrefStruct BridgeHost::getPrefStruct() {
    return ask<PrefStruct>([shell = shell_] { return shell->getPrefStruct(); });
}

QStringList BridgeHost::getInputFiles() {
    return ask<QStringList>([shell = shell_] { return shell->getInputFiles(); });
}

std::optional<QString> BridgeHost::getHolesFile() {
    return ask<std::optional<QString>>([shell = shell_] { return shell->getHolesFile(); });
}

void BridgeHost::runEnded(bool completed) {
    try {
        // Shows a last held note before the controller hears that the run is over; a closed pump
        // must not keep the message below from being posted.
        settle();
    } catch (const StopRequested&) {
        // The program is ending; the note has nobody to go to.
    }
    pump_->post([shell = shell_, completed] { shell->runEnded(completed); });
}

}  // namespace korvale
