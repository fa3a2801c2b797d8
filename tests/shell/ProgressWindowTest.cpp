// The progress window's stepping and time-left arithmetic, and how its
// controller shows them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "ShellTestSupport.h"
#include "shell/ProgressController.h"
#include "shell/ProgressModel.h"

namespace korvale {
namespace {

TEST(ProgressModel, StepsOnePerCallOverTheRange) {
    ProgressModel m;
    ASSERT_TRUE(m.setProgMinMaxCur(0, 100, 0));
    ASSERT_EQ(m.mNumIncrements, 50);  // a step of 2 over 0..100
    struct Case {
        double x;
        bool moves;
        double barAfter, lastTickAfter;
    };
    // Fed in order: each row starts from the state the previous one left.
    const Case cases[] = {
        {1.5, false, 0, 0},     // not past 0 + 2
        {2.0, false, 0, 0},     // exactly one step is not past it
        {2.5, true, 2.5, 2.0},  // the tick advances one step, not to x
        {50, true, 50, 4.0},    // a jump moves the bar, the tick only one step
        {5.0, false, 50, 4.0},  // not past 4 + 2: the bar stays where it was
        {6.5, true, 6.5, 6.0},  // catching up, one step per call
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const ProgressModel::Step step = m.thisMuchCompleted(c.x, 0);
        EXPECT_EQ(step.moved, c.moves);
        EXPECT_DOUBLE_EQ(m.value, c.barAfter);
        EXPECT_DOUBLE_EQ(m.mLastTickValue, c.lastTickAfter);
    }
}

TEST(ProgressModel, StepFollowsIncrementsAndRangeStart) {
    ProgressModel m;
    m.mNumIncrements = 6;
    ASSERT_TRUE(m.setProgMinMaxCur(10, 22, 10));  // a step of 2 from 10
    EXPECT_FALSE(m.thisMuchCompleted(12, 0).moved);
    EXPECT_TRUE(m.thisMuchCompleted(12.01, 0).moved);
    EXPECT_DOUBLE_EQ(m.mLastTickValue, 12);
}

TEST(ProgressModel, ZeroRangeIsIndeterminate) {
    ProgressModel m;
    m.mStartTime = 3.0;
    EXPECT_FALSE(m.setProgMinMaxCur(0, 0, 0));
    EXPECT_TRUE(m.indeterminate);
    EXPECT_FALSE(m.mStartTime.has_value());
    // Only both ends 0 mean that.
    EXPECT_TRUE(m.setProgMinMaxCur(0, 1, 0));
    EXPECT_FALSE(m.indeterminate);
}

TEST(ProgressModel, TimeLeftFromTheFirstStepOfThePhase) {
    ProgressModel m;
    ASSERT_TRUE(m.setProgMinMaxCur(0, 100, 0));
    // The first call starts the clock even when the bar does not move.
    EXPECT_FALSE(m.thisMuchCompleted(1, 1000.0).moved);
    // 40 s later at 10 % done: 40 / 0.1 - 40 = 360 s.
    const ProgressModel::Step step = m.thisMuchCompleted(10, 1040.0);
    ASSERT_TRUE(step.moved);
    EXPECT_EQ(step.timeLeft, QStringLiteral("00:06:00"));
    // A new phase restarts the clock.
    ASSERT_TRUE(m.setProgMinMaxCur(0, 100, 0));
    EXPECT_EQ(m.thisMuchCompleted(50, 2000.0).timeLeft, QStringLiteral("00:00:00"));
    EXPECT_EQ(m.thisMuchCompleted(75, 2030.0).timeLeft, QStringLiteral("00:00:10"));
}

TEST(ProgressModel, TimeLeftFormat) {
    struct Case {
        double seconds;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0, "00:00:00"},
        {59.99, "00:00:59"},
        {60, "00:01:00"},
        {3725.5, "01:02:05"},
        {36000 + 59 * 60 + 59.9, "10:59:59"},
        {99 * 3600.0, "99:00:00"},
        {100 * 3600.0 + 1, "100:00:01"},
        // Hours beyond 16 bits wrap as a conversion to short does.
        {32768 * 3600.0, "-32768:00:00"},
        {-12, "00:00:00"},
        {inf, "unknown"},
        {std::nan(""), "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeLeft(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

class ProgressControllerTest : public ::testing::Test {
  protected:
    ProgressControllerTest() {
        ctl.setRedrawPause(0);
        ctl.setClock([this] { return now; });
    }
    ProgressController ctl;
    double now = 100;
};

TEST_F(ProgressControllerTest, PhaseShowsOrHidesTheTimeLeft) {
    ctl.setProgMin(0, 100, 25);
    EXPECT_FALSE(ctl.isIndeterminate());
    EXPECT_FALSE(ctl.timeLeftLabel()->isHidden());
    EXPECT_FALSE(ctl.timeLeftPromptLabel()->isHidden());
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("unknown"));
    EXPECT_EQ(ctl.progressBar()->value(), ctl.progressBar()->maximum() / 4);

    ctl.setProgMin(0, 0, 0);
    EXPECT_TRUE(ctl.isIndeterminate());
    EXPECT_TRUE(ctl.timeLeftLabel()->isHidden());
    EXPECT_TRUE(ctl.timeLeftPromptLabel()->isHidden());
    EXPECT_EQ(ctl.progressBar()->maximum(), 0);  // a busy bar
}

TEST_F(ProgressControllerTest, StepsShowTheTimeLeft) {
    ctl.setProgMin(0, 100, 0);
    ctl.thisMuchCompleted(1);
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("unknown"));
    now += 40;
    ctl.thisMuchCompleted(10);
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("00:06:00"));
    EXPECT_EQ(ctl.progressBar()->value(), ctl.progressBar()->maximum() / 10);
    EXPECT_DOUBLE_EQ(ctl.model().mLastTickValue, 2);
}

TEST_F(ProgressControllerTest, SettersUpdateTheirFields) {
    ctl.setProgMessage(QStringLiteral("Reading Crystals..."));
    ctl.setShaveMessage(QStringLiteral("Shave number 3"));
    ctl.setEnvelopeMessage(QStringLiteral("Env. simulation #2/100"));
    ctl.setProgTitle(QStringLiteral("Computing Statistics..."));
    EXPECT_EQ(ctl.messageLabel()->text(), QStringLiteral("Reading Crystals..."));
    EXPECT_EQ(ctl.shaveLabel()->text(), QStringLiteral("Shave number 3"));
    EXPECT_EQ(ctl.envelopeLabel()->text(), QStringLiteral("Env. simulation #2/100"));
    EXPECT_EQ(ctl.window()->windowTitle(), QStringLiteral("Computing Statistics..."));
}

TEST_F(ProgressControllerTest, PauseThenResumeRestoresTheButtons) {
    EXPECT_TRUE(ctl.stopButton()->isHidden());
    testing::Script script;
    bool pausedState = false;
    script.waitFor([&] { return ctl.isPaused(); })
        .run([&] {
            pausedState = ctl.pauseButton()->text() == QStringLiteral("Resume") &&
                          !ctl.stopButton()->isHidden() &&
                          ctl.timeLeftLabel()->text() == QStringLiteral("[Paused]");
        })
        .click([&] { return ctl.pauseButton(); });
    script.start();
    ctl.pause();  // returns when the script resumes
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(pausedState);
    EXPECT_FALSE(ctl.isPaused());
    EXPECT_EQ(ctl.pauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(ctl.stopButton()->isHidden());
    EXPECT_EQ(ctl.timeLeftLabel()->text(), QStringLiteral("[Paused]"));
}

}  // namespace
}  // namespace korvale
