#include <gtest/gtest.h>

#include <thread>

#include "core/Errors.h"
#include "core/Reporter.h"
#include "core/RunContext.h"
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

// A cancel token ends the work at its next stop check, from another thread,
// whatever the host answers; the contexts of one run share it, and the texts
// the writers print are the host's, taken when the context is made.
TEST(RunContext, ACancelledTokenStopsEveryContextOfTheRun) {
    RecordingHost host;
    host.version = "9.9";
    PrefStruct prefs;
    RunContext run(&host, prefs);
    RunContext task(nullptr, prefs, run.cancel);
    EXPECT_EQ(run.versionText, "9.9");
    EXPECT_TRUE(task.versionText.empty());
    EXPECT_NO_THROW(run.reporter.StopCheck());
    EXPECT_NO_THROW(task.reporter.StopCheck());
    const int asked = host.stopChecks;
    std::thread([&] { run.cancel.Cancel(); }).join();
    EXPECT_THROW(run.reporter.StopCheck(), StopRequested);
    EXPECT_THROW(task.reporter.StopCheck(), StopRequested);
    EXPECT_EQ(host.stopChecks, asked);  // the token answered before the host was asked
    RunContext other(&host, prefs);
    EXPECT_NO_THROW(other.reporter.StopCheck());
}

}  // namespace
}  // namespace korvale
