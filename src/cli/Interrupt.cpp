#include "cli/Interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "io/ReportSet.h"

namespace korvale {

namespace {

// The signals that ask a run to stop.
constexpr int kStopSignals[] = {SIGINT, SIGTERM};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile std::sig_atomic_t gInterrupts = 0;
// The flag of InterruptToken, set by the first signal.
std::atomic<bool> gCancelled{false};
volatile std::sig_atomic_t gRunOver = 0;
struct sigaction gPrevious[kStopSignalCount];
bool gInstalled = false;

template <std::size_t N>
void Say(const char (&text)[N]) {
    ssize_t ignored = write(STDERR_FILENO, text, N - 1);
    (void)ignored;
}

// Only async-signal-safe calls in here: write, _exit and lock-free atomic
// stores.
void OnInterrupt(int signal) {
    if (gRunOver) return;
    if (gInterrupts >= 1) {
        // A dataset's reports being renamed are all put in place first.
        if (DeferExitWhileRenaming(128 + signal)) return;
        _exit(128 + signal);
    }
    gInterrupts = 1;
    gCancelled.store(true, std::memory_order_relaxed);
    if (signal == SIGTERM)
        Say("\nkorvale: asked to terminate; stopping at the next step (a second request quits at "
            "once)\n");
    else
        Say("\nkorvale: stopping at the next step (press Ctrl-C again to quit at once)\n");
}

}  // namespace

void InstallInterruptHandler() {
    gRunOver = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Neither signal interrupts the handler of the other half-way.
    for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    // Restart interrupted reads so a question on the terminal is still answered.
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (int i = 0; i < kStopSignalCount; ++i) {
        struct sigaction* previous = gInstalled ? nullptr : &gPrevious[i];
        if (sigaction(kStopSignals[i], &action, previous) != 0) installed = false;
    }
    if (installed) gInstalled = true;
}

void RestoreInterruptHandler() {
    if (!gInstalled) return;
    for (int i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
}

void IgnoreFurtherInterrupts() {
    if (!gInstalled) InstallInterruptHandler();
    gRunOver = 1;
}

bool InterruptRequested() { return gInterrupts != 0; }

CancelToken InterruptToken() { return CancelToken::OnLastingFlag(gCancelled); }

void ClearInterrupt() {
    gInterrupts = 0;
    gCancelled = false;
}

void RequestInterrupt() {
    gInterrupts = 1;
    gCancelled = true;
}

}  // namespace korvale
