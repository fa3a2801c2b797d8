/*
 * Checks the edit distance between names and the suggestion built on it, which stays empty when no
 * candidate is close enough.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/NearestName.h"

namespace korvale {
namespace {

TEST(NearestName, EditDistanceCountsInsertionsChangesAndSwapsIgnoringCase) {
    struct Case {
        const char *a, *b;
        // A swap of neighbours costs 1, as in "rnu"; "kitten" needs two changes and one insertion,
        // hence 3.
        std::size_t d;
    } cases[] = {{"", "", 0},
                 {"run", "run", 0},
                 {"rnu", "run", 1},
                 {"RUN", "run", 0},
                 {"expor", "export", 1},
                 {"kitten", "sitting", 3},
                 {"numEnvelopRuns", "numEnvelopeRuns", 1},
                 {"", "abc", 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b), c.d) << c.a << " / " << c.b;
        EXPECT_EQ(EditDistance(c.b, c.a), c.d) << c.b << " / " << c.a;
    }
}

TEST(NearestName, SuggestsOnlyANearName) {
    const std::array<std::string_view, 4> names = {"run", "settings", "export", "plot"};
    EXPECT_EQ(NearestName("rnu", names), "run");
    EXPECT_EQ(NearestName("setings", names), "settings");
    EXPECT_EQ(NearestName("analyse", names), "");
    EXPECT_EQ(NearestName("x", names), "");
    // The result carries its own punctuation and is empty without a match, so it can be appended
    // to a message as it is.
    EXPECT_EQ(DidYouMean("plto", names), ": did you mean plot?");
    EXPECT_EQ(DidYouMean("zzzz", names), "");
}

}  // namespace
}  // namespace korvale
