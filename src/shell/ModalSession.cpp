#include "shell/ModalSession.h"

#include <atomic>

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

ModalSessionSignals& ModalSessionSignals::instance() {
    static ModalSessionSignals signalsObject;
    return signalsObject;
}

}  // namespace korvale
