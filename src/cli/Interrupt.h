#pragma once

namespace korvale {

// Ctrl-C (SIGINT) or a termination request (SIGTERM, as a batch scheduler
// sends at a job's time limit) during a run: the first one only raises a
// flag, which the terminal host reports as a stop request so the run ends
// cleanly at its next stop check (temporary files removed, status 3); a
// second one of either kind ends the process at once with 128 + its signal
// (if a dataset's reports are being renamed just then, after the last one).
void InstallInterruptHandler();
// Puts back the handlers that were there before InstallInterruptHandler.
void RestoreInterruptHandler();
// Once a run is over a signal can no longer change what it did: the
// handlers stay but ignore every further SIGINT or SIGTERM, so the process
// ends with the run's own status (the default action would end a completed
// run with 130 or 143).
void IgnoreFurtherInterrupts();
bool InterruptRequested();
// Clears the flag and the count of signals (before a run; for tests).
void ClearInterrupt();
// Raises the flag as a first Ctrl-C would (for tests).
void RequestInterrupt();

}  // namespace korvale
