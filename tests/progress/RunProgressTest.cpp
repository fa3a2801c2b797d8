// The progress figure of both front ends, from message sequences as the
// engine sends them.
#include <gtest/gtest.h>

#include <cmath>

#include "progress/RunProgress.h"

namespace korvale {
namespace {

constexpr double kTol = 1e-9;

// One dataset with four envelope simulations, in the order and shape the
// engine sends its messages, with a pause of 100 s during the second
// simulation. The dataset's own reduction takes 2 s.
class EnvelopeRunSequence : public ::testing::Test {
  protected:
    void SetUp() override {
        p.setupProgress("Reading data file: /data/run7.Int", nullptr, -1, -1, -1, true, 0);
        p.setupProgress("Reading Crystals...", nullptr, 1, 301, 0, false, 0.1);
        p.progress(151, 0.5);
    }
    void startSimulations(double at) {
        p.setupProgress("Making and reducing IC simulations...", "Preparing for Envelopes", 1, 4, 0,
                        false, at);
        p.setEnvMessage("Env. simulation #1/4", at);
        p.setupProgress("Making Envelope Simulation", nullptr, -1, -1, -1, true, at);
    }
    RunProgress p;
};

TEST_F(EnvelopeRunSequence, PhaseBarBeforeTheSimulations) {
    const RunProgress::Figure f = p.figure(0.5);
    EXPECT_TRUE(f.determinate);
    EXPECT_FALSE(f.wholeEnvelopePhase);
    EXPECT_NEAR(f.fraction, 0.5, kTol);
    // 0.4 s for half of the phase: 0.4 s left.
    ASSERT_TRUE(f.secondsLeft.has_value());
    EXPECT_NEAR(*f.secondsLeft, 0.4, kTol);
}

TEST_F(EnvelopeRunSequence, WholePhaseFromTheFirstSimulationOnWithPausesLeftOut) {
    startSimulations(2.0);
    // The first simulation is expected to take as long as the dataset's own
    // reduction (2 s); later ones as long as the mean of those done.
    {
        SCOPED_TRACE("first simulation, half way");
        // A phase inside the simulation does not move the figure.
        p.setupProgress("Computing volumes...", nullptr, 0, 300, 0, false, 2.5);
        p.progress(290, 2.9);
        const RunProgress::Figure f = p.figure(3.0);
        EXPECT_TRUE(f.wholeEnvelopePhase);
        EXPECT_NEAR(f.fraction, 0.5 / 4, kTol);
        ASSERT_TRUE(f.secondsLeft.has_value());
        EXPECT_NEAR(*f.secondsLeft, 3 * 2.0 + 1.0, kTol);
    }
    p.setEnvMessage("Env. simulation #2/4. (ETC:00:00:06)", 4.0);
    p.pause(4.5);
    {
        SCOPED_TRACE("paused: the figure stands still");
        const RunProgress::Figure f = p.figure(50);
        EXPECT_NEAR(f.fraction, (1 + 0.25) / 4, kTol);
        EXPECT_NEAR(*f.secondsLeft, 2 * 2.0 + 1.5, kTol);
    }
    p.resume(104.5);
    {
        SCOPED_TRACE("second simulation, resumed");
        // 5 s of work: 1 s into the second simulation (mean 2 s).
        const RunProgress::Figure f = p.figure(105.0);
        EXPECT_NEAR(f.fraction, (1 + 0.5) / 4, kTol);
        EXPECT_NEAR(*f.secondsLeft, 2 * 2.0 + 1.0, kTol);
    }
    p.setEnvMessage("Env. simulation #3/4. (ETC:00:00:04)", 106.5);  // mean (6.5 - 2) / 2
    {
        SCOPED_TRACE("a simulation longer than the mean is never taken as done");
        const RunProgress::Figure f = p.figure(109.5);
        EXPECT_NEAR(f.fraction, (2 + 0.95) / 4, kTol);
        EXPECT_NEAR(*f.secondsLeft, 2.25 + 0.05 * 2.25, kTol);
    }
    p.setEnvMessage("Env. simulation #4/4. (ETC:00:00:02)", 110);
    {
        SCOPED_TRACE("last simulation overrunning: some time is still left");
        const RunProgress::Figure f = p.figure(200);
        EXPECT_LT(f.fraction, 1.0);
        ASSERT_TRUE(f.secondsLeft.has_value());
        EXPECT_GT(*f.secondsLeft, 0);
        EXPECT_EQ(AboutTimeLeft(*f.secondsLeft), "about 00:00:01 left");
    }
    {
        SCOPED_TRACE("the envelope summaries are a phase of their own");
        p.setupProgress("Measuring mean and standard deviation of envelopes...", nullptr, 0, 100, 0,
                        false, 200);
        p.progress(50, 200.2);
        const RunProgress::Figure f = p.figure(200.2);
        EXPECT_FALSE(f.wholeEnvelopePhase);
        EXPECT_NEAR(f.fraction, 0.5, kTol);
        EXPECT_NEAR(*f.secondsLeft, 0.2, kTol);
    }
}

TEST_F(EnvelopeRunSequence, NextDatasetStartsAfresh) {
    startSimulations(2.0);
    p.setEnvMessage("Env. simulation #2/4", 4.0);
    p.setupProgress("Reading data file: /data/run8.Int", nullptr, -1, -1, -1, true, 5);
    EXPECT_FALSE(p.figure(5).determinate);
    p.setupProgress("Reading Crystals...", nullptr, 1, 11, 0, false, 5);
    EXPECT_FALSE(p.figure(5).wholeEnvelopePhase);
    // Its first simulation is judged by its own reduction (3 s).
    p.setEnvMessage("Env. simulation #1/10", 8);
    EXPECT_NEAR(*p.figure(8).secondsLeft, 10 * 3.0, kTol);
}

TEST(RunProgress, PhaseEdgesGiveNoTimeLeft) {
    RunProgress p;
    EXPECT_FALSE(p.figure(0).determinate);  // nothing announced yet
    p.setupProgress("Computing volumes...", nullptr, 0, 0, 0, false, 0);
    EXPECT_FALSE(p.figure(1).determinate);  // a range of 0 .. 0 is a busy bar
    p.setupProgress("Computing volumes...", nullptr, 0, 10, 0, false, 0);
    EXPECT_FALSE(p.figure(1).secondsLeft.has_value());  // nothing done yet
    p.progress(10, 1);
    EXPECT_DOUBLE_EQ(p.figure(2).fraction, 1.0);
    EXPECT_FALSE(p.figure(2).secondsLeft.has_value());  // the phase is over
    // -1 keeps the range; the flag alone makes the bar busy.
    p.setupProgress(nullptr, nullptr, -1, -1, -1, true, 3);
    EXPECT_FALSE(p.figure(3).determinate);
    EXPECT_DOUBLE_EQ(p.maxValue(), 10);
}

TEST(RunProgress, EnvelopeTexts) {
    struct Case {
        const char* text;
        int run, total;  // 0: not an envelope run
        const char* shown;
    };
    const Case cases[] = {
        {"Env. simulation #1/100", 1, 100, "Env. simulation #1/100"},
        {"Env. simulation #37/100. (ETC:00:01:23)", 37, 100, "Env. simulation #37/100"},
        {"Preparing for Envelopes", 0, 0, "Preparing for Envelopes"},
        {"Env. simulation #0/5", 0, 0, "Env. simulation #0/5"},
        {"Env. simulation #6/5", 0, 0, "Env. simulation #6/5"},
        {"Env. simulation #x/5", 0, 0, "Env. simulation #x/5"},
        {" ", 0, 0, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<EnvelopeRun> run = ParseEnvelopeRun(c.text);
        EXPECT_EQ(run.has_value(), c.run != 0);
        if (run) {
            EXPECT_EQ(run->run, c.run);
            EXPECT_EQ(run->total, c.total);
        }
        EXPECT_EQ(EnvelopeTextShown(c.text), c.shown);
    }
}

TEST(RunProgress, AboutTimeLeftRoundsUp) {
    const std::pair<double, const char*> cases[] = {
        {0, "about 00:00:01 left"},    {0.2, "about 00:00:01 left"},
        {59.2, "about 00:01:00 left"}, {360, "about 00:06:00 left"},
        {3661, "about 01:01:01 left"}, {100 * 3600.0, "about 100:00:00 left"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(AboutTimeLeft(seconds), text) << seconds;
}

}  // namespace
}  // namespace korvale
