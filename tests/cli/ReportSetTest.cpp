// A dataset's reports are one set: after any run, failed, stopped or killed,
// they are all the old ones or all new ones, and no temporary stays behind
// once a later run has been on the dataset.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "ChildProcess.h"
#include "CliFixture.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::RunKorvale;
using testing::TempDir;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// `n` crystals on a jittered grid inside a 3 cm cube; `description` is its
// second line, which every report repeats (so old and new reports differ).
std::string GridDataset(int n, const std::string& description) {
    std::string text = "Report set dataset\n" + description + "\nNumber of crystals:\t" +
                       std::to_string(n) + "\nTotal volume:\t27.0\nBounds:\t0\t0\t0\t3\t3\t3\n";
    int side = 1;
    while (side * side * side < n) ++side;
    const double step = 3.0 / side;
    for (int i = 1; i <= n; ++i) {
        const int gx = (i - 1) % side, gy = (i - 1) / side % side, gz = (i - 1) / side / side;
        char line[160];
        std::snprintf(line, sizeof line, "%d\t%.5f\t%.5f\t%.5f\t%.4f\t0\t%d\n", i,
                      step * (gx + 0.5 + 0.02 * (i % 7)), step * (gy + 0.5 + 0.03 * (i % 5)),
                      step * (gz + 0.5 + 0.01 * (i % 3)), step * (0.1 + 0.01 * (i % 8)), i);
        text += line;
    }
    return text;
}

const std::vector<std::string> kReports = {"small.Korvale", "small.MeanCSD", "small.NNCSD",
                                           "small.RegCSD"};

std::vector<std::string> RunArgs(const std::vector<std::string>& datasets) {
    // The statistics that take long and write nothing of their own are off:
    // the reports are what is tested.
    std::vector<std::string> args = {
        "run",           "--set", "doLMcfPcf=NO",       "--set", "doQuadrat=NO",      "--set",
        "doRandomPt=NO", "--set", "outputCrystals=YES", "--set", "numEnvelopeRuns=0", "--set",
        "MCReps=500",    "--set", "includeMeanCSD=YES", "--set", "includeRegCSD=YES"};
    args.insert(args.end(), datasets.begin(), datasets.end());
    return args;
}

std::vector<std::string> TemporaryFiles(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (Contains(entry.path().filename().string(), ".tmp~"))
            found.push_back(entry.path().filename());
    return found;
}

class ReportSet : public testing::CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        if (!fs::exists(testing::KorvaleBinary()))
            GTEST_SKIP() << "no program at " << testing::KorvaleBinary();
    }
    // Writes the dataset with `description` and analyses it: a whole set.
    void WriteSet(const std::string& description) {
        dir.write("small.Int", GridDataset(n, description));
        testing::ChildResult run = RunKorvale(RunArgs({dataset()}), scratch);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    std::string dataset() const { return dir.file("small.Int"); }
    // "old", "new" or "mixed": which run each report of the set comes from
    // (a missing report counts as old when `oldMissing`).
    std::string SetState(bool oldMissing = false) const {
        std::map<std::string, int> count;
        for (const std::string& name : kReports) {
            const std::string path = dir.file(name);
            if (!fs::is_regular_file(path)) {
                ++count[oldMissing ? "old" : "missing"];
                continue;
            }
            const std::string text = TempDir::read(path);
            ++count[Contains(text, "Old description")   ? "old"
                    : Contains(text, "New description") ? "new"
                                                        : "other"];
        }
        return count.size() == 1 ? count.begin()->first : "mixed";
    }
    int n = 300;
    TempDir dir, scratch;
};

// A report that cannot be written, in the middle of the set or at its end:
// the run ends after an error naming it, and every old report stands.
TEST_F(ReportSet, AFailedWriteLeavesTheOldSetWhole) {
    struct Case {
        const char* name;
        std::string shell;    // the shell command that starts the run ("$@")
        std::string blocked;  // a report made a folder before the run, if any
        std::string message;
    } cases[] = {
        // The results file is written last and is the largest: a file size
        // limit (as a full disk would) stops it alone.
        {"file size limit", "trap '' XFSZ; ulimit -f 16; exec \"$@\"", "",
         "Korvale Error: Cannot write the file \"" + dir.file("small.Korvale") +
             "\": File too large."},
        {"a folder in place of the results", "exec \"$@\"", "small.Korvale",
         "Korvale Error: Cannot write the file \"" + dir.file("small.Korvale") +
             "\": Is a directory."},
        {"a folder in place of a size distribution", "exec \"$@\"", "small.NNCSD",
         "Korvale Error: Cannot write the file \"" + dir.file("small.NNCSD") +
             "\": Is a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSet("Old description");
        if (!c.blocked.empty()) {
            fs::remove(dir.file(c.blocked));
            fs::create_directory(dir.file(c.blocked));
        }
        dir.write("small.Int", GridDataset(n, "New description"));
        std::vector<std::string> argv = {"sh", "-c", c.shell, "sh",
                                         testing::KorvaleBinary().string()};
        for (const std::string& a : RunArgs({dataset()})) argv.push_back(a);
        testing::ChildResult run = testing::RunChild(argv, scratch);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(SetState(/*oldMissing=*/!c.blocked.empty()), "old");
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
        if (!c.blocked.empty()) fs::remove(dir.file(c.blocked));
    }
}

// Ctrl-C (once or twice), SIGTERM or SIGKILL while the reports are written:
// the set is all old or all new. The first Ctrl-C either comes in time
// (status 3, "stopped", all old) or after the renaming began (status 0, all
// new); a second Ctrl-C or a kill ends the process at once, and the next run
// on the dataset, even one that fails, finishes or clears what it left.
TEST_F(ReportSet, AStopOrAKillWhileWritingNeverMixesTheSet) {
    struct Case {
        const char* name;
        std::vector<int> sent;
        std::vector<int> statuses;  // the statuses the run may end with
    } cases[] = {
        {"Ctrl-C", {SIGINT}, {0, 3}},
        {"Ctrl-C twice", {SIGINT, SIGINT}, {0, 3, 130}},
        {"SIGKILL", {SIGKILL}, {0, 128 + SIGKILL}},
    };
    n = 1000;  // a results file that takes a moment to write
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, int> seen;
        for (int trial = 0; trial < 3; ++trial) {
            WriteSet("Old description");
            dir.write("small.Int", GridDataset(n, "New description"));
            // A file of its own: the child empties it only once it runs.
            const std::string err =
                scratch.file("err-" + std::to_string(trial) + "-" + std::to_string(seen.size()));
            std::vector<std::string> argv = {testing::KorvaleBinary().string()};
            for (const std::string& a : RunArgs({dataset()})) argv.push_back(a);
            pid_t child = testing::StartChild(argv, "/dev/null", err);
            for (int i = 0; i < 200000 && !Contains(TempDir::read(err), "Writing Output Files");
                 ++i)
                usleep(50);
            for (int s : c.sent) kill(child, s);
            const int status = testing::WaitForChild(child);
            ++seen[status];
            EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end())
                << status << TempDir::read(err);
            // Only a kill in the moment of the renaming leaves a mixed set,
            // and with it the journal from which the next run finishes it;
            // that run fails on its dataset's first line, after the finishing.
            const bool journal = fs::exists(dir.file("small.Korvale.set~"));
            EXPECT_TRUE(!journal || status == 128 + SIGKILL);
            if (SetState() == "mixed") {
                EXPECT_TRUE(journal);
            }
            dir.write("small.Int", "not a dataset\n");
            EXPECT_EQ(RunKorvale(RunArgs({dataset()}), scratch).status, 1);
            EXPECT_FALSE(fs::exists(dir.file("small.Korvale.set~")));
            const std::string state = SetState();
            EXPECT_TRUE(state == "old" || state == "new") << state;
            if (status == 3) {
                EXPECT_EQ(state, "old");
                EXPECT_TRUE(Contains(TempDir::read(err), "korvale: the run was stopped."));
            }
            if (status == 0) {
                EXPECT_EQ(state, "new");
            }
            EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
        }
        // Whatever was left, a run that writes fewer reports clears it.
        dir.write("small.Int", GridDataset(n, "Old description"));
        testing::ChildResult run = RunKorvale(
            {"run", "--set", "numEnvelopeRuns=0", "--set", "MCReps=500", dataset()}, scratch);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
    }
}

// A stale temporary of any report of the dataset, left by a killed run, is
// removed by the next run on it, whatever that run writes; one held by a
// live writer (locked) and files of other names stay.
TEST_F(ReportSet, ARunRemovesTheStaleTemporariesOfItsDataset) {
    dir.write("small.Int", GridDataset(60, "Old description"));
    const std::vector<std::string> stale = {"small.NNCSD.tmp~XlVviC", "small.GFJ.tmp~a1b2c3",
                                            "small_bbox.txt.tmp~",
                                            "small_shave_3.Korvale.tmp~zzzzzz"};
    const std::vector<std::string> kept = {"other.Korvale.tmp~XlVviC", "small.NNCSD.tmp~held00",
                                           "small.NNCSD.bak"};
    for (const std::string& name : stale) dir.write(name, "partial");
    for (const std::string& name : kept) dir.write(name, "keep");
    const int held = open(dir.file("small.NNCSD.tmp~held00").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    testing::ChildResult run = RunKorvale(
        {"run", "--set", "numEnvelopeRuns=0", "--set", "MCReps=500", dataset()}, scratch);
    close(held);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
}

// A second run on a dataset that is being analysed waits for the first one
// to finish, says so, and can be stopped while it waits.
TEST_F(ReportSet, ASecondRunOnTheSameDatasetWaits) {
    dir.write("small.Int", GridDataset(60, "New description"));
    // This process stands for the first run: it holds the dataset's lock.
    const int first = open(dataset().c_str(), O_RDONLY);
    struct Case {
        const char* name;
        bool stopWhileWaiting;
        int status;
    } cases[] = {{"released", false, 0}, {"stopped while waiting", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(flock(first, LOCK_EX), 0);
        fs::remove(dir.file("small.Korvale"));
        const std::string err = scratch.file(std::string("wait-") + c.name);
        std::vector<std::string> argv = {testing::KorvaleBinary().string()};
        for (const std::string& a : RunArgs({dataset()})) argv.push_back(a);
        pid_t child = testing::StartChild(argv, "/dev/null", err);
        const std::string waiting = "Waiting for another run on " + dataset() + " to finish...";
        for (int i = 0; i < 20000 && !Contains(TempDir::read(err), waiting); ++i) usleep(200);
        EXPECT_TRUE(Contains(TempDir::read(err), waiting)) << TempDir::read(err);
        usleep(100 * 1000);
        EXPECT_FALSE(fs::exists(dir.file("small.Korvale")));
        if (c.stopWhileWaiting)
            kill(child, SIGINT);
        else
            flock(first, LOCK_UN);
        EXPECT_EQ(testing::WaitForChild(child), c.status) << TempDir::read(err);
        EXPECT_EQ(fs::exists(dir.file("small.Korvale")), c.status == 0);
    }
    close(first);
}

// Dataset names the reports cannot tell apart or carry: refused before
// anything is written, naming the datasets.
TEST_F(ReportSet, NamesTheReportsCannotCarryAreRefusedBeforeTheRun) {
    const std::string stem(242, 'g');
    struct Case {
        const char* name;
        std::vector<std::string> datasets;
        std::string message;
    } cases[] = {
        {"same first 242 bytes",
         {stem + "1.Int", stem + "2.Int"},
         "Korvale Error: The datasets \"" + dir.file(stem + "1.Int") + "\" and \"" +
             dir.file(stem + "2.Int") + "\" would both write the report \"" +
             dir.file(stem + ".Korvale") + "\""},
        {"same name, other extension",
         {"a.Int", "a.txt"},
         "Korvale Error: The datasets \"" + dir.file("a.Int") + "\" and \"" + dir.file("a.txt") +
             "\" would both write the report \"" + dir.file("a.Korvale") + "\""},
        {"a line break in the name",
         {"b.Int", "line\nbreak.Int"},
         "Korvale Error: The dataset file name \"" + dir.file("line\\nbreak.Int") +
             "\" holds a line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        for (const std::string& name : c.datasets)
            paths.push_back(dir.write(name, GridDataset(60, "New description")));
        for (const char* jobs : {"1", "2"}) {
            std::vector<std::string> args = RunArgs(paths);
            args.insert(args.begin() + 1, {"--jobs", jobs});
            testing::ChildResult run = RunKorvale(args, scratch);
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
            EXPECT_EQ(run.out, "");
        }
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            EXPECT_EQ(std::find(c.datasets.begin(), c.datasets.end(), name) != c.datasets.end(),
                      true)
                << "left: " << name;
            fs::remove(entry.path());
        }
    }
    // The same dataset named twice is analysed twice.
    const std::string twice = dir.write("twice.Int", GridDataset(60, "New description"));
    testing::ChildResult run = RunKorvale(RunArgs({twice, twice}), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace korvale
