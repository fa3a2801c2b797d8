#include <gtest/gtest.h>

#include <set>
#include <string>

#include "io/ResultsReader.h"
#include "io/StatisticMeanings.h"

namespace korvale {
namespace {

// Every statistic a real results file holds has a unit and a meaning, and
// the labels read back as the file writes them.
TEST(StatisticMeanings, EveryStatisticOfAResultsFileHasItsUnit) {
    const ResultsData small =
        ReadResultsFile(std::string(KORVALE_TEST_DATA) + "/results/small.Korvale");
    ASSERT_FALSE(small.singleScale.empty());
    for (const SingleScaleLine& line : small.singleScale) {
        SCOPED_TRACE(line.quantity);
        const StatisticMeaning* m = FindStatisticMeaning(line.quantity);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->label, line.label);
        EXPECT_FALSE(m->meaning.empty());
    }
    std::set<std::string_view> quantities;
    for (const StatisticMeaning& m : StatisticMeanings()) {
        EXPECT_TRUE(quantities.insert(m.quantity).second) << m.quantity;
        EXPECT_FALSE(m.unit.empty()) << m.quantity;
    }
}

TEST(StatisticMeanings, LabelsCarryTheirUnit) {
    const struct {
        const char *label, *quantity, *shown;
    } cases[] = {
        {"Mean radius", "mean_radius", "Mean radius (cm)"},
        {"Std deviation", "ext_volume_sd", "Std deviation (cm³)"},
        {"Crystal density", "density", "Crystal density (cm⁻³)"},
        {"Ordering index", "ordering_index", "Ordering index (dimensionless)"},
        {"Isolation index", "isolation_index", "Isolation index (%)"},
        {"Number of crystals", "num_crystals", "Number of crystals (count)"},
        // Already named in the file's label.
        {"Total Volume (cubic cm)", "total_volume", "Total Volume (cubic cm)"},
        {"Surface Area (sq cm)", "surface_area", "Surface Area (sq cm)"},
        // Unknown to the table: as written.
        {"Something new", "something_new", "Something new"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabelWithUnit(c.label, c.quantity), c.shown);
}

}  // namespace
}  // namespace korvale
