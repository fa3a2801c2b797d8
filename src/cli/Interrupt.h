#pragma once
#include "core/CancelToken.h"

namespace korvale {

// Ctrl-C (SIGINT) or a termination request (SIGTERM, as a batch scheduler
// sends at a job's time limit) during a run: the first one only cancels the
// run's token (InterruptToken), so every stop check of the run, on every
// thread, ends it cleanly (temporary files removed, status 3); a second one
// of either kind ends the process at once with 128 + its signal (if a
// dataset's reports are being renamed just then, after the last one).
void InstallInterruptHandler();
// Puts back the handlers that were there before InstallInterruptHandler.
void RestoreInterruptHandler();
// Once a run is over a signal can no longer change what it did: the
// handlers stay but ignore every further SIGINT or SIGTERM, so the process
// ends with the run's own status (the default action would end a completed
// run with 130 or 143).
void IgnoreFurtherInterrupts();
bool InterruptRequested();
// The cancel token that the first signal cancels: the run's (its contexts,
// the terminal host's stop answer and every task share it).
CancelToken InterruptToken();
// Clears the count of signals and the token (before a run; for tests).
void ClearInterrupt();
// Cancels as a first Ctrl-C would, without its message (for tests).
void RequestInterrupt();

}  // namespace korvale
