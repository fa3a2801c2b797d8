#pragma once
// The observability criteria of a dataset: the two factors below which an
// overlapping pair of crystals could not have been told apart (and the
// filter merges it), stated in the settings or taken from the dataset's own
// overlapping pairs at a percentile.

namespace korvale {

class CrystalArray;
struct PrefStruct;
struct RunContext;

// What the criteria and the filter read of the settings, made once from them.
struct ObservabilityOptions {
    bool fromPercent = false;  // the dataset's own pairs decide, at `percent`
    double percent = 0;
    double crit1 = 0, crit2 = 0;  // the stated factors otherwise
    bool filter = false;          // merge the pairs the criteria reject
};
ObservabilityOptions ObservabilityOptionsFrom(const PrefStruct& prefs);

// The two criteria (a1, a2).
struct ObservabilityCriteria {
    double crit1 = 0, crit2 = 0;
};
// The stated factors, or those of the dataset's overlapping pairs (logged).
ObservabilityCriteria ObservabilityCriteriaOf(RunContext& ctx, const ObservabilityOptions& options,
                                              CrystalArray& xls);

}  // namespace korvale
