#pragma once
// The global tests in plain words, one sentence per curve family, for the
// results window: "L: departs from randomness, p = 0.004 (ERL), clustered
// at 0.1–0.4 cm".
#include <string>
#include <vector>

#include "io/GlobalTestsReader.h"
#include "io/ResultsReader.h"

namespace korvale {

// One sentence per family of curves the report tests (L, PCF, MCF, MCF3,
// G, F, J), from the ERL test of the family's first curve (L, PCF, MCF,
// MCF3, G_rs, F_rs, J_rs), with where and which way the curve leaves its
// global envelope.
std::vector<std::string> GlobalTestSentences(const GlobalTestsReport& report);

// Why nothing can be said, or an empty text: the report's reason, or a
// correlation table without a single distance.
std::string NoGlobalTestsNote(const ResultsData& results, const GlobalTestsReport* report);

}  // namespace korvale
