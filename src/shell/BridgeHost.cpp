#include "shell/BridgeHost.h"

#include "engine/Calculator.h"
#include "shell/MessagePump.h"
#include "shell/ShellHost.h"

namespace korvale {

namespace {

// Engine texts are UTF-8; a null text is "none". Copied now, because the
// engine's buffer may be gone by the time the main thread gets the message.
std::optional<QString> Text(const char* text) {
    if (!text) return std::nullopt;
    return QString::fromUtf8(text);
}

}  // namespace

BridgeHost::BridgeHost(MessagePump* pump, ShellHost* shell) : pump_(pump), shell_(shell) {}

template <typename R, typename F>
R BridgeHost::ask(F&& fn) {
    try {
        return pump_->request<R>(std::function<R()>(std::forward<F>(fn)));
    } catch (const MessagePump::Closed&) {
        throw StopRequested{};
    }
}

void BridgeHost::setupProgress(const char* progMessage, const char* shaveMessage,
                               const char* envMessage, const char* title, short increments,
                               double min, double max, double cur, bool indeterminate) {
    pump_->post([shell = shell_, p = Text(progMessage), s = Text(shaveMessage),
                 e = Text(envMessage), t = Text(title), increments, min, max, cur, indeterminate] {
        shell->setupProgress(p, s, e, t, increments, min, max, cur, indeterminate);
    });
}

void BridgeHost::progress(double x) {
    pump_->post([shell = shell_, x] { shell->progress(x); });
}

void BridgeHost::setProgMessage(const char* text) {
    pump_->post([shell = shell_, t = Text(text)] { shell->setProgMessage(t); });
}

void BridgeHost::setProgTitle(const char* text) {
    pump_->post([shell = shell_, t = Text(text)] { shell->setProgTitle(t); });
}

void BridgeHost::setEnvMessage(const char* text) {
    pump_->post([shell = shell_, t = Text(text)] { shell->setEnvMessage(t); });
}

void BridgeHost::setShaveMessage(const char* text) {
    pump_->post([shell = shell_, t = Text(text)] { shell->setShaveMessage(t); });
}

int BridgeHost::postError(const char* message, const char* title,
                          const std::vector<std::string>& buttons, short defaultButton,
                          double dismissIn) {
    QStringList titles;
    for (const std::string& b : buttons) titles << QString::fromStdString(b);
    return ask<int>(
        [shell = shell_, m = Text(message), t = Text(title), titles, defaultButton, dismissIn] {
            return shell->postError(m, t, titles, defaultButton, dismissIn);
        });
}

bool BridgeHost::shouldStopCalculating() {
    try {
        return pump_->request<bool>([shell = shell_] { return shell->shouldStopCalculating(); });
    } catch (const MessagePump::Closed&) {
        return true;
    }
}

std::vector<std::pair<std::string, std::string>> BridgeHost::getDefaultValues() {
    using Table = std::vector<std::pair<std::string, std::string>>;
    return ask<Table>([shell = shell_] { return shell->getDefaultValues(); });
}

std::string BridgeHost::versionText() { return KORVALE_VERSION_TEXT; }

std::string BridgeHost::logFolder() {
    return ask<std::string>([shell = shell_] { return shell->logFolder(); });
}

std::string BridgeHost::settingText(const std::string& key) {
    return ask<std::string>([shell = shell_, key] { return shell->settingText(key); });
}

bool BridgeHost::simulationFilesRequested() {
    return ask<bool>([shell = shell_] { return shell->simulationFilesRequested(); });
}

void BridgeHost::setMediatorDOServer() {
    pump_->post([shell = shell_] { shell->setMediatorDOServer(); });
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
    pump_->post([shell = shell_, completed] { shell->runEnded(completed); });
}

}  // namespace korvale
