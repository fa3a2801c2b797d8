#include "cli/Interrupt.h"

#include <unistd.h>

#include <csignal>

#include "io/ReportSet.h"

namespace korvale {

namespace {

volatile std::sig_atomic_t gInterrupts = 0;
volatile std::sig_atomic_t gRunOver = 0;
struct sigaction gPrevious;
bool gInstalled = false;

// Only async-signal-safe calls in here: write, _exit and an atomic flag.
void OnInterrupt(int) {
    if (gRunOver) return;
    if (gInterrupts >= 1) {
        // A dataset's reports being renamed are all put in place first.
        if (DeferExitWhileRenaming(130)) return;
        _exit(130);
    }
    gInterrupts = 1;
    static const char kNote[] =
        "\nkorvale: stopping at the next step (press Ctrl-C again to quit at once)\n";
    ssize_t ignored = write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)ignored;
}

}  // namespace

void InstallInterruptHandler() {
    gRunOver = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Restart interrupted reads so a question on the terminal is still answered.
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, gInstalled ? nullptr : &gPrevious) == 0) gInstalled = true;
}

void RestoreInterruptHandler() {
    if (!gInstalled) return;
    sigaction(SIGINT, &gPrevious, nullptr);
    gInstalled = false;
}

void IgnoreFurtherInterrupts() {
    if (!gInstalled) InstallInterruptHandler();
    gRunOver = 1;
}

bool InterruptRequested() { return gInterrupts != 0; }

void ClearInterrupt() { gInterrupts = 0; }

void RequestInterrupt() { gInterrupts = 1; }

}  // namespace korvale
