/*
 * Copies five preferences, unscaled, into the small struct the correlation functions take, so they
 * need not read the preferences themselves.
 */
#include "stats/CorrelationOptions.h"

#include "core/PrefStruct.h"

namespace korvale {

CorrelationOptions CorrelationOptionsFrom(const PrefStruct& prefs) {
    CorrelationOptions o;
    o.volumeMarks = prefs.useVolume;
    o.raeburn = prefs.useRaeburn;
    o.kernelC = prefs.EpanecnikovCVal;
    o.translationPoints = prefs.numCFOffsetVolPts;
    o.volumePoints = prefs.MCReps;
    return o;
}

}  // namespace korvale
