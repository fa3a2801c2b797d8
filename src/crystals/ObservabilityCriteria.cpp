/*
 * Reduces the settings to the few values the criteria need, then yields the two factors, scanning
 * the crystals for overlapping pairs only when the percentile method is chosen.
 */
#include "crystals/ObservabilityCriteria.h"

#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "core/SettingCodes.h"
#include "crystals/CrystalArray.h"

namespace korvale {

ObservabilityOptions ObservabilityOptionsFrom(const PrefStruct& prefs) {
    ObservabilityOptions o;
    // Any other method code keeps the stated factors.
    o.fromPercent = prefs.observabilityMethod == kCriteriaFromPercent;
    o.percent = prefs.observabilityPercent;
    o.crit1 = prefs.crit1Factor;
    o.crit2 = prefs.crit2Factor;
    o.filter = prefs.applyObservabilityFilter;
    return o;
}

ObservabilityCriteria ObservabilityCriteriaOf(RunContext& ctx, const ObservabilityOptions& options,
                                              CrystalArray& xls) {
    ObservabilityCriteria criteria{options.crit1, options.crit2};
    // Overwrites both stated factors, even when no pair overlaps: each then becomes 0.
    if (options.fromPercent)
        xls.FindObservabilityValues(ctx, options.percent, criteria.crit1, criteria.crit2);
    return criteria;
}

}  // namespace korvale
