#include <gtest/gtest.h>

#include "cli/ProgressLine.h"

namespace korvale {
namespace {

TEST(ProgressLine, BarShowsShareAndFitsTheWidth) {
    EXPECT_EQ(ProgressLineText("Reading", 0.5, "about 00:00:10 left", 0, 80),
              "[##########..........]  50%  about 00:00:10 left  Reading");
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
