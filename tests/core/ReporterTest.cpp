#include <gtest/gtest.h>

#include "core/Reporter.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

using testing::RecordingHost;

TEST(Reporter, ProgressIsThrottledToTenthsOfTheRangeOrAsAskedFor) {
    RecordingHost host;
    const bool verbose = false;
    Reporter reporter(&host, verbose);
    reporter.setupProgress(Phase("phase", 0, 100, 0));
    for (int x = 0; x <= 100; ++x) reporter.progress(x);
    EXPECT_EQ(host.progressValues, (std::vector<double>{11, 22, 33, 44, 55, 66, 77, 88, 99}));
    EXPECT_EQ(host.setups.at(0).shaveMessage, "<none>");

    // More calls asked for: every fifth value of the next phase passes.
    host.progressValues.clear();
    reporter.SetProgressCalls(20);
    reporter.setupProgress(Phase("finer", 0, 100, 0));
    for (int x = 0; x <= 100; ++x) reporter.progress(x);
    ASSERT_EQ(host.progressValues.size(), 16u);
    EXPECT_EQ(host.progressValues.front(), 6);
    EXPECT_EQ(host.progressValues.back(), 96);
}

TEST(Reporter, PostErrorHandsOverTheButtonsAndAnswersTheIndex) {
    RecordingHost host;
    const bool verbose = false;
    Reporter reporter(&host, verbose);
    host.answers = {2};
    EXPECT_EQ(reporter.postError(Alert("m", "t", {"A", "B", "C"}, 0)), 2);
    EXPECT_EQ(host.alerts.at(0).buttons, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(reporter.postError(Alert("m", "t")), 0);
    EXPECT_TRUE(host.alerts.at(1).buttons.empty());
}

}  // namespace
}  // namespace korvale
