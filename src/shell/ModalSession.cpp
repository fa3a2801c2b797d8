#include "shell/ModalSession.h"

namespace korvale {

namespace {
// Main thread only: modal sessions are a matter of the main event loop.
int gOpenSessions = 0;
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
