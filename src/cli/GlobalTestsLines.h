#pragma once
// What `korvale run` says about the global envelope tests: the test range
// it was given, and the closing lines that name the departing curves.
#include <optional>
#include <string>
#include <vector>

#include "stats/GlobalEnvelopeTests.h"

namespace korvale {

// "RMIN:RMAX" as a range of distances; none for an empty text. Throws
// UsageError naming the option when the text is no such range.
std::optional<DistanceRange> ParseTestRange(const std::string& text);

// One line for every .GlobalTests file among `written`: the curves whose
// global test departs from randomness at the 5 % level, with the p-values,
// or that none does, or why nothing was tested.
std::vector<std::string> GlobalTestsClosingLines(const std::vector<std::string>& written);

}  // namespace korvale
