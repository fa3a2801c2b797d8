#include <gtest/gtest.h>

#include <cmath>

#include "cli/ProgressLine.h"

namespace korvale {
namespace {

TEST(ProgressLine, TimeLeftIsHoursMinutesSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"},
        {59.9, "00:00:59"},
        {360, "00:06:00"},
        {3661, "01:01:01"},
        {99 * 3600.0 + 1, "99:00:01"},
        {-1, "--:--:--"},
        {NAN, "--:--:--"},
        {1e12, "--:--:--"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeLeftText(seconds), text) << seconds;
}

TEST(ProgressLine, EstimateFollowsTheElapsedShare) {
    // 40 s spent on the first tenth leaves 360 s.
    EXPECT_DOUBLE_EQ(EstimateSecondsLeft(40, 0.1), 360);
    EXPECT_DOUBLE_EQ(EstimateSecondsLeft(10, 1.0), 0);
    EXPECT_TRUE(std::isnan(EstimateSecondsLeft(10, 0)));
}

TEST(ProgressLine, BarShowsShareAndFitsTheWidth) {
    EXPECT_EQ(ProgressLineText("Reading", 0.5, "00:00:10", 0, 80),
              "[##########..........]  50%  00:00:10 left  Reading");
    EXPECT_EQ(ProgressLineText("", 1.0, "", 0, 80), "[####################] 100%");
    EXPECT_EQ(ProgressLineText("Working", -1, "", 1, 80), "[/]  Working");
    std::string longText(200, 'x');
    EXPECT_EQ(ProgressLineText(longText, 0.25, "", 0, 60).size(), 59u);
    // A multi-byte character is never cut in half.
    std::string accented;
    for (int i = 0; i < 100; ++i) accented += "\xC3\xA9";
    std::string cut = ProgressLineText(accented, -1, "", 0, 40);
    EXPECT_EQ(cut.size() % 2, 1u);  // "[|]  " is 5 bytes, then whole 2-byte characters
}

}  // namespace
}  // namespace korvale
