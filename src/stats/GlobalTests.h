#pragma once
// The global tests of a run: every curve that has envelope simulations (the
// eight correlation curves, and G, F and J when they are estimated) tested
// with ERL, MAD and DCLF against the simulations that gave its envelope.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stats/GlobalEnvelopeTests.h"

namespace korvale {

class EnvelopeData;
struct DistanceFunctionResults;
struct Stats;

// The names of the tests, as the reports write them.
inline constexpr const char* kErlTestName = "ERL";
inline constexpr const char* kMadTestName = "MAD";
inline constexpr const char* kDclfTestName = "DCLF";

// One test of one curve. A curve without a distance to test keeps the
// statistic and p-value not-a-number and `distances` 0.
struct GlobalTestRow {
    std::string curve;
    std::string test;
    double statistic = 0;
    double pValue = 0;
    double rangeLow = 0, rangeHigh = 0;  // the first and last distance tested
    std::size_t distances = 0;           // how many distances were tested
    std::size_t simulations = 0;
    std::vector<BandExit> exits;  // ERL only: where the curve leaves the band

    bool Tested() const { return distances > 0; }
    bool Departs() const { return Tested() && Rejects(pValue); }
};

// The 95 % global (ERL) envelope of one curve at its tested distances.
struct GlobalBand {
    std::string curve;
    std::vector<double> r, lower, upper;
};

struct GlobalTestResults {
    std::size_t simulations = 0;
    // The distances asked for (--test-range), none for every defined one.
    std::optional<DistanceRange> range;
    // Why nothing could be tested, empty when there are rows.
    std::string noTests;
    std::vector<GlobalTestRow> rows;
    std::vector<GlobalBand> bands;
};

// The reason the reports give when the correlation functions have no
// distances at all.
extern const char* const kTooFewCrystalsReason;

// The tests of every curve of the measured record (when it has correlation
// curves) and of its distance functions (when it has them), against the
// stored simulations.
GlobalTestResults RunGlobalTests(const Stats& measured, const EnvelopeData& simulations,
                                 bool correlationCurves, const std::optional<DistanceRange>& range);

}  // namespace korvale
