// The progress window: what it draws from the progress feed, how often it
// redraws, and its Pause/Resume buttons.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "ShellTestSupport.h"
#include "shell/ProgressController.h"

namespace korvale {
namespace {

class ProgressControllerTest : public ::testing::Test {
  protected:
    ProgressControllerTest() {
        ctl.feed().setClock([this] { return now; });
    }
    ProgressFeed& feed() { return ctl.feed(); }
    ProgressController ctl;
    double now = 100;
};

TEST_F(ProgressControllerTest, PhaseShowsOrHidesTheTimeLeft) {
    feed().setupProgress(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 100, 25, false);
    ctl.refresh();
    EXPECT_FALSE(ctl.isIndeterminate());
    EXPECT_FALSE(ctl.timeLeftLabel()->isHidden());
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("unknown"));
    EXPECT_EQ(ctl.progressBar()->value(), ctl.progressBar()->maximum() / 4);

    feed().setupProgress(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0, 0, false);
    ctl.refresh();
    EXPECT_TRUE(ctl.isIndeterminate());
    EXPECT_TRUE(ctl.timeLeftLabel()->isHidden());
    EXPECT_EQ(ctl.progressBar()->maximum(), 0);  // a busy bar
}

TEST_F(ProgressControllerTest, StepsShowTheTimeLeft) {
    feed().setupProgress(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 100, 0, false);
    now += 40;
    feed().progress(10);
    ctl.refresh();
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("about 00:06:00 left"));
    EXPECT_EQ(ctl.progressBar()->value(), ctl.progressBar()->maximum() / 10);
    // Between messages the estimate follows the clock: a minute without
    // progress makes the phase look slower.
    now += 60;
    ctl.refresh();
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("about 00:15:00 left"));
}

TEST_F(ProgressControllerTest, MessagesUpdateTheirFields) {
    feed().setProgMessage(QStringLiteral("Reading Crystals..."));
    feed().setShaveMessage(QStringLiteral("Shave number 3"));
    feed().setEnvMessage(QStringLiteral("Env. simulation #2/100. (ETC:00:03:10)"));
    feed().setProgTitle(QStringLiteral("Computing Statistics..."));
    ctl.refresh();
    EXPECT_EQ(ctl.messageLabel()->text(), QStringLiteral("Reading Crystals..."));
    EXPECT_EQ(ctl.shaveLabel()->text(), QStringLiteral("Shave number 3"));
    // The time left beside the bar stands for the engine's estimate.
    EXPECT_EQ(ctl.envelopeLabel()->text(), QStringLiteral("Env. simulation #2/100"));
    EXPECT_EQ(ctl.window()->windowTitle(), QStringLiteral("Computing Statistics..."));
}

// Messages arrive much faster than the window redraws: it redraws on its
// timer only, drawing the latest value, and never holds the sender.
TEST(ProgressRedraws, ManyMessagesFewRedraws) {
    ProgressController ctl;
    ProgressFeed& feed = ctl.feed();
    feed.setupProgress(QStringLiteral("Stepping"), std::nullopt, std::nullopt, std::nullopt, 0,
                       1000, 0, false);
    ctl.refresh();
    const std::uint64_t before = ctl.redrawCount();
    constexpr int kMessages = 200000;
    std::atomic<bool> sent{false};
    QElapsedTimer clock;
    clock.start();
    std::thread engine([&] {
        for (int i = 1; i <= kMessages; ++i) {
            feed.progress(i % 1000);
            if (i % 100 == 0) feed.setProgMessage(QStringLiteral("Step %1").arg(i));
        }
        sent = true;
    });
    // Keep the event loop going a little past the last message.
    ASSERT_TRUE(testing::WaitUntil([&] { return sent.load(); }, 60000));
    engine.join();
    testing::WaitUntil([] { return false; }, 100);
    const double elapsedMs = static_cast<double>(clock.elapsed());
    const std::uint64_t redraws = ctl.redrawCount() - before;
    // One redraw per timer tick at most (and a spare for the timer's slack).
    EXPECT_LE(static_cast<double>(redraws),
              elapsedMs * ProgressController::kRedrawsPerSecond / 1000 + 2);
    EXPECT_LT(redraws, static_cast<std::uint64_t>(kMessages / 100));
    // Only the latest value is drawn.
    EXPECT_EQ(ctl.messageLabel()->text(), QStringLiteral("Step %1").arg(kMessages));
}

TEST_F(ProgressControllerTest, PauseThenResumeRestoresTheButtons) {
    // Stop is there while the run goes on, not only while paused.
    EXPECT_FALSE(ctl.stopButton()->isHidden());
    // Pausing returns at once: the engine waits on its own thread, the main
    // thread runs no loop of its own.
    ctl.pause();
    EXPECT_TRUE(ctl.isPaused());
    EXPECT_TRUE(feed().paused());
    EXPECT_EQ(ctl.pauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_FALSE(ctl.stopButton()->isHidden());
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("[Paused]"));
    ctl.pauseButton()->click();  // Resume
    EXPECT_FALSE(ctl.isPaused());
    EXPECT_FALSE(feed().paused());
    EXPECT_EQ(ctl.pauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_FALSE(ctl.stopButton()->isHidden());
}

}  // namespace
}  // namespace korvale
