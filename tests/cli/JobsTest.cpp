// `korvale run --jobs N`: datasets analysed at the same time write the same
// reports as one at a time, say which dataset their lines belong to, and keep
// the run policy (after a failure no further dataset starts).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "CliFixture.h"
#include "support/Text.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::testing::CliTest;
using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::TempDir;

using korvale::testing::Contains;

// A stated-prism dataset of n crystals on a jittered grid (seeded by `shift`).
std::string Dataset(int n, double shift, int badNumberAt = 0) {
    std::string text = "Jobs test dataset\nMeasured test crystals\nNumber of crystals:\t" +
                       std::to_string(n) + "\nTotal volume:\t27.0\nBounds:\t0\t0\t0\t3\t3\t3\n";
    for (int i = 1; i <= n; ++i) {
        int gx = (i - 1) % 6, gy = (i - 1) / 6 % 6, gz = (i - 1) / 36;
        double x = 0.25 + 0.5 * gx + 0.07 * std::fmod(i * shift, 1.0),
               y = 0.25 + 0.5 * gy + 0.05 * std::fmod(i * shift * 1.7, 1.0),
               z = 0.25 + 0.5 * gz + 0.06 * std::fmod(i * shift * 2.3, 1.0);
        double r = 0.04 + 0.01 * (i % 9);
        char line[160];
        std::snprintf(line, sizeof line, "%d\t%.4f\t%.4f\t%.4f\t%.4f\t0\t%d\n",
                      i == badNumberAt ? i + 3 : i, x, y, z, r, i);
        text += line;
    }
    return text;
}

std::vector<std::string> RunArgs(const std::string& jobs, std::vector<std::string> datasets) {
    std::vector<std::string> args = {"run",
                                     "--jobs",
                                     jobs,
                                     "--set",
                                     "numEnvelopeRuns=3",
                                     "--set",
                                     "MCReps=400",
                                     "--set",
                                     "quadratNumPlacings=200",
                                     "--set",
                                     "RPNumPlacings=200"};
    args.insert(args.end(), datasets.begin(), datasets.end());
    return args;
}

class Jobs : public CliTest {
  protected:
    TempDir dir;
    std::string first = dir.write("first.Int", Dataset(150, 0.37));
    std::string second = dir.write("second.Int", Dataset(180, 0.61));
};

TEST_F(Jobs, TwoAtOnceWriteTheBytesOfOneAtATime) {
    Invocation one = Invoke(RunArgs("1", {first, second}));
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string first1 = TempDir::read(dir.file("first.Korvale"));
    const std::string second1 = TempDir::read(dir.file("second.Korvale"));
    ASSERT_FALSE(first1.empty());
    ASSERT_FALSE(second1.empty());
    fs::remove(dir.file("first.Korvale"));
    fs::remove(dir.file("second.Korvale"));

    Invocation two = Invoke(RunArgs("2", {first, second}));
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(TempDir::read(dir.file("first.Korvale")) == first1);
    EXPECT_TRUE(TempDir::read(dir.file("second.Korvale")) == second1);
    // Every progress line names its dataset; one at a time they do not.
    EXPECT_TRUE(Contains(two.err, "[" + first + "] Reading data file: " + first + "\n")) << two.err;
    EXPECT_TRUE(Contains(two.err, "[" + second + "] Reading data file: " + second + "\n"));
    EXPECT_FALSE(Contains(one.err, "[" + first + "]"));
    EXPECT_TRUE(Contains(two.err, "Calculations complete!"));
    EXPECT_TRUE(Contains(two.out, "Wrote " + dir.file("first.Korvale") + "\n"));
}

TEST_F(Jobs, AFailureLeavesTheOtherDatasetsToRun) {
    // Two at once: the second dataset (listed first, so it is running before
    // the broken one starts) runs on to its end while the broken one fails at
    // once; the third is started after it all the same.
    const std::string broken = dir.write("broken.Int", Dataset(40, 0.5, 12));
    const std::string third = dir.write("third.Int", Dataset(150, 0.77));
    // Enough envelope runs that the second dataset outlasts the failing read
    // by far, however the threads are scheduled.
    std::vector<std::string> args = RunArgs("2", {second, broken, third});
    args.insert(args.end() - 3, {"--set", "numEnvelopeRuns=300"});
    Invocation run = Invoke(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "[" + broken + "] Korvale Error: ")) << run.err;
    EXPECT_TRUE(fs::exists(dir.file("second.Korvale"))) << run.err;
    EXPECT_TRUE(fs::exists(dir.file("third.Korvale"))) << run.err;
    EXPECT_TRUE(Contains(run.err, "ended after an error"));
    EXPECT_TRUE(Contains(run.err, "korvale: 1 of 3 datasets failed:\n  " + broken + ": "))
        << run.err;
}

TEST_F(Jobs, ReferenceAlgorithmsGiveTheSameReport) {
    Invocation fast = Invoke(RunArgs("1", {first}));
    ASSERT_EQ(fast.status, 0) << fast.err;
    const std::string indexed = TempDir::read(dir.file("first.Korvale"));
    std::vector<std::string> args = RunArgs("1", {first});
    args.insert(args.begin() + 1, "--reference-algorithms");
    Invocation reference = Invoke(args);
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_TRUE(TempDir::read(dir.file("first.Korvale")) == indexed);
}

TEST_F(Jobs, HelpNamesBothOptions) {
    Invocation help = Invoke({"run", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "--jobs N")) << help.out;
    EXPECT_TRUE(Contains(help.out, "use the straightforward algorithms (for verification; slow)"));
    EXPECT_EQ(Invoke({"run", "--jobs", "0", first}).status, 2);
}

}  // namespace
}  // namespace korvale
