#pragma once
// Where a measured single-scale statistic lies against its envelope from the
// random simulations.
#include "io/ResultsReader.h"

namespace korvale {

enum class EnvelopePlace { NoEnvelope, Below, Inside, Above };

struct EnvelopeRange {
    EnvelopePlace place = EnvelopePlace::NoEnvelope;
    double low = 0, high = 0;  // the envelope's range (limits, or mean ± 2 SD)
};

// Limits: below the lower, above the upper, else inside. Mean and SD: the
// range mean ± 2 SD (about 95 % of random patterns). No envelope when the
// value or the envelope is missing (no simulations, not calculated).
EnvelopeRange PlaceAgainstEnvelope(const SingleScaleLine& line);

// "below", "inside", "above"; empty without an envelope.
const char* EnvelopePlaceWord(EnvelopePlace place);

}  // namespace korvale
