#pragma once
#include <string>

#include "io/EnvelopePlace.h"
#include "io/ResultsReader.h"

namespace korvale {

// Where a measured single-scale statistic lies against its envelope from the
// random simulations, and what that says about the pattern where the
// statistic has such a reading.
struct StatisticVerdict {
    using Place = EnvelopePlace;
    Place place = Place::NoEnvelope;
    double low = 0, high = 0;  // the envelope's range (limits, or mean ± 2 SD)
    std::string words;         // "below the envelope: more clustered", ...
};

// Limits: below the lower, above the upper, else inside. Mean and SD: the
// range mean ± 2 SD (about 95 % of random patterns). No verdict when the
// value or the envelope is missing (no simulations, not calculated).
StatisticVerdict JudgeAgainstEnvelope(const SingleScaleLine& line);

// The pattern reading of a statistic's place, where it has one: the ordering
// index (mean nearest-neighbour distance over its random expectation; high
// is more ordered), the random-point statistic (high is more clustered) and
// the spherical quadrat chi-square (high departs from random counts, by
// clustering or by ordering). Empty for other statistics and for Inside.
std::string PatternReading(const std::string& quantity, StatisticVerdict::Place place);

}  // namespace korvale
