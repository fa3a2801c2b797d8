/*
 * Puts into words where a measured statistic lies against its simulated envelope.
 * JudgeAgainstEnvelope takes the place and range from PlaceAgainstEnvelope and adds what
 * PatternReading makes of that place.
 */
#include "shell/results/StatisticVerdict.h"

namespace korvale {

StatisticVerdict JudgeAgainstEnvelope(const SingleScaleLine& line) {
    StatisticVerdict v;
    const EnvelopeRange range = PlaceAgainstEnvelope(line);
    // The verdict returned here has no words, and its low and high of 0 are not a range.
    if (range.place == EnvelopePlace::NoEnvelope) return v;
    v.low = range.low;
    v.high = range.high;
    v.place = range.place;
    const char* where = v.place == StatisticVerdict::Place::Below   ? "below the envelope"
                        : v.place == StatisticVerdict::Place::Above ? "above the envelope"
                                                                    : "inside the envelope";
    v.words = where;
    const std::string reading = PatternReading(line.quantity, v.place);
    if (!reading.empty()) v.words += ": " + reading;
    return v;
}

// The quantity must match exactly. Above means opposite things for the first two statistics, so a
// place cannot be read without its quantity; an unknown one gets only the place in words.
std::string PatternReading(const std::string& quantity, StatisticVerdict::Place place) {
    const bool below = place == StatisticVerdict::Place::Below;
    const bool above = place == StatisticVerdict::Place::Above;
    if (!below && !above) return {};
    if (quantity == "ordering_index") return above ? "more ordered" : "more clustered";
    if (quantity == "random_point_mean") return above ? "more clustered" : "more ordered";
    if (quantity == "spherical_quadrat_mean")
        return above ? "counts depart from random (more clustered or more ordered)"
                     : "counts closer to random than the simulations";
    return {};
}

}  // namespace korvale
