/*
 * Holds a fixed table that explains the single-scale statistics, with a unit and a short
 * description for each, and uses it to add units to labels. Everything is keyed by the
 * machine-readable quantity name. LabelWithUnit asks FindStatisticMeaning for the row, which
 * searches the table that StatisticMeanings builds. The table does not change after it is built,
 * so the references and pointers handed out stay usable while the program runs.
 */
#include "io/StatisticMeanings.h"

#include <algorithm>

namespace korvale {

namespace {

// Units shared by several rows; those needed by a single row are written there directly. The text
// is shown to users as it stands, because LabelWithUnit puts it in brackets after a label, so a
// change here changes those labels.
constexpr std::string_view kCm = "cm", kCm3 = "cm³", kPerCm3 = "cm⁻³", kNone = "dimensionless",
                           kCount = "count";

}  // namespace

// The table is a local static, built on the first call and shared by all later ones, and the
// language makes that first construction thread-safe. Returning a reference avoids copying it.
const std::vector<StatisticMeaning>& StatisticMeanings() {
    // The first string of a row is the lookup key and has to be unique, since a second row with
    // the same key would never be found. The second string may repeat: "Std deviation" stands for
    // radii, extended volumes, actual volumes and separations, and only the key tells these apart.
    static const std::vector<StatisticMeaning> table = {
        {"num_crystals", "Number of crystals", kCount, "crystals analysed in the region"},
        {"total_volume", "Total Volume (cubic cm)", kCm3,
         "volume of the region analysed, less the holes"},
        {"surface_area", "Surface Area (sq cm)", "cm²",
         "surface of the region (−1 when holes are given)"},
        {"surface_to_volume", "Surface to Volume Ratio", "cm⁻¹",
         "surface area over volume of the region (−1 when holes are given)"},
        {"volume_fraction", "Crystal Volume Fraction", kNone,
         "summed crystal volumes over the region's volume"},
        {"density", "Crystal density", kPerCm3, "number of crystals over the region's volume"},
        {"intensity", "Crystal intensity", kPerCm3,
         "crystals per unit volume used by the ordering statistics and the correlation functions"},
        {"intensity_squared", "Crystal Intensity Sqd", "cm⁻⁶",
         "estimate of the squared intensity used by L and the PCF"},
        {"volume_fraction_mc", "Crystal Volume Fraction (MC Method)", kNone,
         "crystal volume fraction from random points (Monte Carlo)"},
        {"min_radius", "Minimum radius", kCm, "smallest crystal radius"},
        {"max_radius", "Maximum radius", kCm, "largest crystal radius"},
        {"mean_radius", "Mean radius", kCm, "mean crystal radius"},
        {"radius_sd", "Std deviation", kCm, "standard deviation of the radii"},
        {"skewness", "Skewness", kNone, "skewness of the radii"},
        {"excess_kurtosis", "Excess Kurtosis", kNone,
         "excess kurtosis of the radii (0 for a normal distribution)"},
        {"min_ext_volume", "Minimum ext volume", kCm3, "smallest extended (whole-sphere) volume"},
        {"max_ext_volume", "Maximum ext volume", kCm3, "largest extended volume"},
        {"mean_ext_volume", "Mean ext volume", kCm3, "mean extended volume"},
        {"ext_volume_sd", "Std deviation", kCm3, "standard deviation of the extended volumes"},
        {"min_act_volume", "Minimum act volume", kCm3,
         "smallest actual volume (after the impingement correction)"},
        {"max_act_volume", "Maximum act volume", kCm3, "largest actual volume"},
        {"mean_act_volume", "Mean act volume", kCm3, "mean actual volume"},
        {"act_volume_sd", "Std deviation", kCm3, "standard deviation of the actual volumes"},
        {"num_engulfed", "Num engulfed crystals", kCount,
         "crystals found engulfed by a neighbour in the impingement correction"},
        {"min_separation", "Minimum separation", kCm,
         "smallest centre distance to the nearest neighbour"},
        {"max_separation", "Maximum separation", kCm,
         "largest centre distance to the nearest neighbour"},
        {"mean_separation", "Mean separation", kCm,
         "mean centre distance to the nearest neighbour (crystals nearer a neighbour than the "
         "border)"},
        {"separation_sd", "Std deviation", kCm,
         "standard deviation of the nearest-neighbour distances"},
        {"num_valid_crystals", "Num valid crystals", kCount,
         "crystals whose nearest neighbour is nearer than the border"},
        {"ordering_index", "Ordering index", kNone,
         "mean nearest-neighbour distance over its expectation for a random pattern: above 1 "
         "more ordered, below 1 more clustered"},
        {"ordering_t_test", "Ordering index t-test", kNone, "t statistic of the ordering index"},
        {"mean_nn_radius", "Mean NN radius", kCm, "mean radius of the nearest neighbours"},
        {"nn_radius_sd", "Esd NN radius", kCm,
         "standard deviation of the nearest neighbours' radii"},
        {"num_valid_pairs", "Num valid pairs", kCount, "crystal pairs used by the isolation index"},
        {"isolation_index", "Isolation index", "%",
         "(mean radius − mean nearest-neighbour radius) / mean radius × 100: positive when "
         "nearest neighbours are smaller than the crystals on average"},
        {"isolation_t_test", "Isolation index t-test", kNone,
         "t statistic of the isolation index (not computed: 0)"},
        {"quadrat_mean", "Quadrat stat mean", kNone, "cubic quadrat statistic (not calculated)"},
        {"quadrat_sd", "Quadrat stat esd", kNone, "its standard deviation (not calculated)"},
        {"spherical_quadrat_mean", "Spherical quad stat mean", kNone,
         "mean chi-square of the centre counts in random spheres holding two centres on average: "
         "high departs from random counts"},
        {"spherical_quadrat_sd", "Spherical quad stat esd", kNone,
         "standard deviation of that chi-square over the repetitions"},
        {"quadrat_dof", "Quadrat stat d.o.f", kCount, "degrees of freedom of the chi-square"},
        {"random_point_mean", "Random point stat mean", kNone,
         "mean distance from random points to their nearest centre, scaled by the intensity: "
         "high is more clustered"},
        {"random_point_sd", "Random point std dev", kNone,
         "standard deviation of the random-point statistic over the repetitions"},
        {"avrami_act_vol", "Avrami act vol", kNone,
         "actual volume fraction: summed actual volumes over the region's volume"},
        {"avrami_ext_vol", "Avrami ext vol", kNone,
         "extended volume fraction: summed extended volumes over the region's volume"},
        {"avrami_ext_vol_rand", "Avrami ext vol rand", kNone,
         "extended volume fraction expected for random nucleation"},
        {"avrami_ratio", "Avrami ratio", kNone,
         "extended volume fraction over the one expected for random nucleation (1 for random "
         "nucleation)"},
        {"csd_shape_skew", "CSD shape stat 1 (skew)", kNone,
         "2 (median − P2) / (P98 − P2) − 1 of the radii (percentiles P): 0 for a symmetric "
         "distribution"},
        {"csd_shape_flat", "CSD shape stat 2 (flat)", kNone,
         "2 (P84 − P16) / (P98 − P2) − 1 of the radii: higher for a flatter distribution"},
    };
    return table;
}

// Returns null for a quantity the table does not hold, so callers must test the result. The match
// is exact and case-sensitive: "mean_radius" is found, "Mean radius" is not.
const StatisticMeaning* FindStatisticMeaning(std::string_view quantity) {
    const auto& table = StatisticMeanings();
    // A linear search is used because the rows are not sorted by key; a binary search would need
    // them reordered.
    const auto it = std::find_if(table.begin(), table.end(), [quantity](const StatisticMeaning& m) {
        return m.quantity == quantity;
    });
    // Points at the row inside the static table, not at a copy, so the caller must not delete it.
    return it == table.end() ? nullptr : &*it;
}

// "Mean radius" with "mean_radius" becomes "Mean radius (cm)", and "Std deviation" with
// "ext_volume_sd" becomes "Std deviation (cm³)". Quantities without a physical unit get their word
// too, as in "Skewness (dimensionless)".
std::string LabelWithUnit(const std::string& label, std::string_view quantity) {
    const StatisticMeaning* m = FindStatisticMeaning(quantity);
    // An unknown quantity leaves the label as it is, and so does a label that already names its
    // unit in words, such as "Total Volume (cubic cm)" or "Surface Area (sq cm)". The space before
    // "cm)" is part of the test, so "(cm)" does not match; pass the bare label, not one this
    // function has already extended.
    if (!m || label.find(" cm)") != std::string::npos) return label;
    return label + " (" + std::string(m->unit) + ")";
}

}  // namespace korvale
