#pragma once

namespace korvale {

// Ctrl-C during a run: the first SIGINT only raises a flag, which the
// terminal host reports as a stop request so the run ends cleanly at its
// next stop check; a second one ends the process at once with status 130
// (if a dataset's reports are being renamed just then, after the last one).
void InstallInterruptHandler();
// Puts back the handler that was there before InstallInterruptHandler.
void RestoreInterruptHandler();
// Once a run is over a Ctrl-C can no longer change what it did: the handler
// stays but ignores every further SIGINT, so the process ends with the run's
// own status (the default action would end a completed run with 130).
void IgnoreFurtherInterrupts();
bool InterruptRequested();
// Clears the flag and the count of Ctrl-Cs (before a run; for tests).
void ClearInterrupt();
// Raises the flag as a first Ctrl-C would (for tests).
void RequestInterrupt();

}  // namespace korvale
