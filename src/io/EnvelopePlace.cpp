/*
 * Turns a line's envelope into a low-to-high range, places the measured value against it, and
 * gives the word for that place.
 */
#include "io/EnvelopePlace.h"

#include <cmath>

namespace korvale {

EnvelopeRange PlaceAgainstEnvelope(const SingleScaleLine& line) {
    EnvelopeRange r;
    // NaN means no range: an envelope of another kind leaves both unset, and the check below then
    // returns NoEnvelope.
    double lo = NAN, hi = NAN;
    if (line.envelope == EnvelopeKind::Limits) {
        lo = line.envMin;
        hi = line.envMax;
    } else if (line.envelope == EnvelopeKind::MeanSD) {
        // Mean 10 and SD 1.5 give 7 to 13; a value of exactly 13 is still Inside.
        lo = line.envMean - 2 * line.envSD;
        hi = line.envMean + 2 * line.envSD;
    }
    if (!line.calculated || std::isnan(line.value) || std::isnan(lo) || std::isnan(hi) || lo > hi)
        return r;
    r.low = lo;
    r.high = hi;
    r.place = line.value < lo   ? EnvelopePlace::Below
              : line.value > hi ? EnvelopePlace::Above
                                : EnvelopePlace::Inside;
    return r;
}

const char* EnvelopePlaceWord(EnvelopePlace place) {
    switch (place) {
        case EnvelopePlace::Below:
            return "below";
        case EnvelopePlace::Inside:
            return "inside";
        case EnvelopePlace::Above:
            return "above";
        default:
            return "";
    }
}

}  // namespace korvale
