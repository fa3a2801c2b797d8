#pragma once
#include <string>

namespace korvale {

// "HH:MM:SS" for a number of seconds left (negative or not-a-number gives
// "--:--:--"; more than 99 hours shows the hours in full).
std::string TimeLeftText(double seconds);

// The seconds left in a phase, estimated from the time spent so far and the
// fraction done: elapsed / done - elapsed. Not a number while nothing is done.
double EstimateSecondsLeft(double elapsedSeconds, double fractionDone);

// One line of the live progress display, at most `columns` characters:
// a bar and percentage when `fraction` is in [0, 1] (a spinner character
// otherwise), the time left when known, then the status text, cut to fit.
std::string ProgressLineText(const std::string& status, double fraction,
                             const std::string& timeLeft, int spinnerStep, int columns);

}  // namespace korvale
