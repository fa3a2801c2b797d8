// Verdicts of a statistic against its envelope, and the pattern reading of
// the statistics that have one.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/results/StatisticVerdict.h"

namespace korvale {
namespace {

using Place = StatisticVerdict::Place;

// All four envelope fields start as not-a-number and `kind` decides which two of them `a` and `b`
// fill: the limits, or the mean and SD. With `None` both arguments are dropped. A verdict that
// read the wrong pair would therefore meet NAN instead of a plausible number.
SingleScaleLine Line(const char* quantity, double value, EnvelopeKind kind, double a, double b) {
    SingleScaleLine l;
    l.quantity = quantity;
    l.value = value;
    l.envelope = kind;
    l.envMin = l.envMax = l.envMean = l.envSD = NAN;
    if (kind == EnvelopeKind::Limits) {
        l.envMin = a;
        l.envMax = b;
    } else if (kind == EnvelopeKind::MeanSD) {
        l.envMean = a;
        l.envSD = b;
    }
    return l;
}

// The pattern words depend on the statistic as well as the side: a high ordering_index means more
// ordered, a high random_point_mean more clustered. For the MeanSD rows, 1.0 and 0.1 give an
// envelope of 0.8 to 1.2, so 1.19 is inside and 1.21 above. Where there is nothing to judge, the
// words must be empty too.
TEST(StatisticVerdict, PlaceAndWordsForEachKindOfLine) {
    const struct {
        SingleScaleLine line;
        Place place;
        const char* words;
    } cases[] = {
        {Line("ordering_index", 1.3, EnvelopeKind::Limits, 0.9, 1.1), Place::Above,
         "above the envelope: more ordered"},
        {Line("ordering_index", 0.7, EnvelopeKind::Limits, 0.9, 1.1), Place::Below,
         "below the envelope: more clustered"},
        {Line("ordering_index", 1.1, EnvelopeKind::Limits, 0.9, 1.1), Place::Inside,
         "inside the envelope"},  // on a limit is inside
        {Line("random_point_mean", 1.4, EnvelopeKind::Limits, 0.9, 1.1), Place::Above,
         "above the envelope: more clustered"},
        {Line("random_point_mean", 0.5, EnvelopeKind::Limits, 0.9, 1.1), Place::Below,
         "below the envelope: more ordered"},
        {Line("spherical_quadrat_mean", 40, EnvelopeKind::Limits, 2, 12), Place::Above,
         "above the envelope: counts depart from random (more clustered or more ordered)"},
        // Statistics without a pattern reading get the place alone.
        {Line("mean_separation", 0.2, EnvelopeKind::Limits, 0.3, 0.4), Place::Below,
         "below the envelope"},
        // Mean and SD: the envelope is mean +- 2 SD.
        {Line("ordering_index", 1.19, EnvelopeKind::MeanSD, 1.0, 0.1), Place::Inside,
         "inside the envelope"},
        {Line("ordering_index", 1.21, EnvelopeKind::MeanSD, 1.0, 0.1), Place::Above,
         "above the envelope: more ordered"},
        // Nothing to judge: no envelope, a cleared one, a missing value.
        {Line("num_crystals", 400, EnvelopeKind::None, 0, 0), Place::NoEnvelope, ""},
        {Line("ordering_index", 1.0, EnvelopeKind::Limits, NAN, NAN), Place::NoEnvelope, ""},
        {Line("avrami_ratio", NAN, EnvelopeKind::Limits, 0.9, 1.1), Place::NoEnvelope, ""},
    };
    for (const auto& c : cases) {
        // Several rows share a quantity, so the value is added to tell them apart in a failure
        // message.
        SCOPED_TRACE(c.line.quantity + " " + std::to_string(c.line.value));
        const StatisticVerdict v = JudgeAgainstEnvelope(c.line);
        EXPECT_EQ(v.place, c.place);
        EXPECT_EQ(v.words, c.words);
    }
    // The value 2 lies above the limit 1.1 and would be judged Above; clearing `calculated` alone
    // must turn that into NoEnvelope, although value and limits are all present.
    SingleScaleLine notCalculated = Line("avrami_ratio", 2, EnvelopeKind::Limits, 0.9, 1.1);
    notCalculated.calculated = false;
    EXPECT_EQ(JudgeAgainstEnvelope(notCalculated).place, Place::NoEnvelope);
}

}  // namespace
}  // namespace korvale
