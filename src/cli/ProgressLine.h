#pragma once
#include <string>

namespace korvale {

// One line of the live progress display, at most `columns` characters:
// a bar and percentage when `fraction` is in [0, 1] (a spinner character
// otherwise), the time-left text when given ("about 00:00:10 left"), then the
// status text, cut to fit.
std::string ProgressLineText(const std::string& status, double fraction,
                             const std::string& timeLeft, int spinnerStep, int columns);

}  // namespace korvale
