#include "shell/ModalSession.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>

namespace korvale {

namespace {
// Opened and closed on the main thread; read by the worker too, which then
// knows without asking that its requests would be held.
std::atomic<int> gOpenSessions{0};
}  // namespace

ModalSession::ModalSession() { ++gOpenSessions; }

ModalSession::~ModalSession() {
    if (--gOpenSessions == 0) emit ModalSessionSignals::instance().allEnded();
}

bool ModalSession::active() { return gOpenSessions > 0; }

void HoldModalSessionWhileOpen(QDialog* dialog) {
    auto session = std::make_shared<std::optional<ModalSession>>();
    session->emplace();
    QObject::connect(dialog, &QDialog::finished, dialog, [session] { session->reset(); });
    QObject::connect(dialog, &QObject::destroyed, [session] { session->reset(); });
}

ModalSessionSignals& ModalSessionSignals::instance() {
    static ModalSessionSignals signalsObject;
    return signalsObject;
}

}  // namespace korvale
