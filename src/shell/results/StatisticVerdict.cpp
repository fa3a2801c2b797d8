#include "shell/results/StatisticVerdict.h"

#include <cmath>

namespace korvale {

StatisticVerdict JudgeAgainstEnvelope(const SingleScaleLine& line) {
    StatisticVerdict v;
    double lo = NAN, hi = NAN;
    if (line.envelope == EnvelopeKind::Limits) {
        lo = line.envMin;
        hi = line.envMax;
    } else if (line.envelope == EnvelopeKind::MeanSD) {
        lo = line.envMean - 2 * line.envSD;
        hi = line.envMean + 2 * line.envSD;
    }
    if (!line.calculated || std::isnan(line.value) || std::isnan(lo) || std::isnan(hi) || lo > hi)
        return v;
    v.low = lo;
    v.high = hi;
    v.place = line.value < lo   ? StatisticVerdict::Place::Below
              : line.value > hi ? StatisticVerdict::Place::Above
                                : StatisticVerdict::Place::Inside;
    const char* where = v.place == StatisticVerdict::Place::Below   ? "below the envelope"
                        : v.place == StatisticVerdict::Place::Above ? "above the envelope"
                                                                    : "inside the envelope";
    v.words = where;
    const std::string reading = PatternReading(line.quantity, v.place);
    if (!reading.empty()) v.words += ": " + reading;
    return v;
}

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
