#pragma once
// What each single-scale statistic of a results file measures, and its
// unit: for the results window's labels and the user guide. Lengths are in
// cm, volumes in cm³, as the datasets give them.
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

struct StatisticMeaning {
    std::string_view quantity;  // as the reader names it ("mean_radius")
    std::string_view label;     // as the results file writes it
    std::string_view unit;      // "cm", "cm³", "cm⁻³", "%", "count", "dimensionless"
    std::string_view meaning;   // one sentence
};

// Every statistic the results file writes, in its order.
const std::vector<StatisticMeaning>& StatisticMeanings();
// The entry of a quantity, or null for one the table does not know.
const StatisticMeaning* FindStatisticMeaning(std::string_view quantity);
// "Mean radius (cm)"; a label that already names its unit, or a quantity the
// table does not know, stays as it is.
std::string LabelWithUnit(const std::string& label, std::string_view quantity);

}  // namespace korvale
