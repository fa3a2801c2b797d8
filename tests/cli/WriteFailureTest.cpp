// Reports that cannot be written: every one ends its dataset with an error
// that names the path and the reason, exit status 1, and leaves neither the
// report nor a temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "ChildProcess.h"
#include "CliFixture.h"
#include "support/Text.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::CliTest;
using testing::RunChild;
using testing::RunKorvale;
using testing::TempDir;

using korvale::testing::Contains;

// `n` crystals on a jittered grid inside a 3 cm cube, stated as the bounds
// when `bounded`.
std::string GridDataset(int n, bool bounded = true) {
    std::string text = "Write failure dataset\nMeasured test crystals\nNumber of crystals:\t" +
                       std::to_string(n) + "\nTotal volume:\t27.0\n" +
                       (bounded ? "Bounds:\t0\t0\t0\t3\t3\t3\n" : "");
    for (int i = 1; i <= n; ++i) {
        int gx = (i - 1) % 5, gy = (i - 1) / 5 % 5, gz = (i - 1) / 25;
        char line[160];
        std::snprintf(line, sizeof line, "%d\t%.4f\t%.4f\t%.4f\t%.4f\t0\t%d\n", i,
                      0.3 + 0.6 * gx + 0.013 * (i % 7), 0.3 + 0.6 * gy + 0.011 * (i % 5),
                      0.3 + 0.6 * gz + 0.017 * (i % 3), 0.05 + 0.01 * (i % 8), i);
        text += line;
    }
    return text;
}

std::vector<std::string> QuickRun(std::vector<std::string> args) {
    std::vector<std::string> run = {"run", "--set", "numEnvelopeRuns=0", "--set", "MCReps=500"};
    run.insert(run.end(), args.begin(), args.end());
    return run;
}

// Every temporary file left anywhere under `folder`.
std::vector<std::string> TemporaryFiles(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (Contains(it->path().filename().string(), ".tmp~")) found.push_back(it->path());
    return found;
}

class WriteFailure : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        if (!fs::exists(testing::KorvaleBinary()))
            GTEST_SKIP() << "no program at " << testing::KorvaleBinary();
    }
    TempDir dir, scratch;
    std::string dataset = dir.write("small.Int", GridDataset(60));
    std::string logs = (fs::create_directory(dir.path() / "logs"), dir.file("logs"));
};

// A report whose path is taken by a folder: the write fails for each kind.
TEST_F(WriteFailure, AReportWhosePathIsAFolder) {
    struct Case {
        const char* report;  // the path that is a folder, relative to the test folder
        std::vector<std::string> settings;
        bool bounded = true;  // a hull is only built without stated bounds
    } cases[] = {
        {"small.Korvale", {}},
        {"small.MeanCSD", {"--set", "includeMeanCSD=YES"}},
        {"small.RegCSD", {"--set", "includeRegCSD=YES"}},
        {"small_bbox.txt", {"--set", "outputHull=YES", "--set", "sampleShape=0"}, false},
        {"logs/small.Int_Log.txt", {"--set", "verbose=YES", "--log-dir", logs}},
        {"small_Sim_1.Int", {"--set", "numEnvelopeRuns=1", "--save-simulations"}},
        {"small_shave_0.Int", {"--set", "doShave=YES", "--set", "ShaveSave=YES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const std::string blocked = dir.file(c.report);
        fs::create_directory(blocked);
        dir.write("small.Int", GridDataset(60, c.bounded));
        std::vector<std::string> args = c.settings;
        args.push_back(dataset);
        testing::ChildResult run = RunKorvale(QuickRun(args), scratch);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(
            run.err, "Korvale Error: Cannot write the file \"" + blocked + "\": Is a directory."))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "the run ended after an error")) << run.err;
        EXPECT_FALSE(Contains(run.out, "Wrote " + blocked)) << run.out;
        EXPECT_TRUE(fs::is_directory(blocked) && fs::is_empty(blocked));
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
        fs::remove(blocked);
        for (const char* report : {"small.Korvale", "small.MeanCSD", "small.NNCSD", "small.RegCSD"})
            fs::remove(dir.file(report));
    }
}

// A log folder named on the command line that cannot take the logs: the run
// does not start.
TEST_F(WriteFailure, ALogFolderThatCannotBeWritten) {
    const std::string file = dir.write("plain-file", "x");
    struct Case {
        std::string folder;
        const char* reason;
    } cases[] = {
        {dir.file("no-such-folder"), "No such file or directory"},
        {file, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        testing::ChildResult run =
            RunKorvale(QuickRun({"--set", "verbose=YES", "--log-dir", c.folder, dataset}), scratch);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "cannot write the run logs into the folder \"" + c.folder +
                                          "\" (--log-dir): " + c.reason + "."))
            << run.err;
        EXPECT_FALSE(fs::exists(dir.file("small.Korvale")));
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
    }
}

// Read-only folders: for an ordinary user the folder's mode says so; root
// writes whatever the mode, so it gets a read-only mount of the folder in a
// mount namespace of its own.
class ReadOnlyFolder : public WriteFailure {
  protected:
    // Runs korvale with `folder` read-only.
    testing::ChildResult RunWithReadOnly(const std::string& folder,
                                         const std::vector<std::string>& args) {
        std::vector<std::string> korvale = {testing::KorvaleBinary().string()};
        korvale.insert(korvale.end(), args.begin(), args.end());
        if (geteuid() != 0) {
            chmod(folder.c_str(), 0555);
            testing::ChildResult run = RunChild(korvale, scratch);
            chmod(folder.c_str(), 0755);
            return run;
        }
        std::vector<std::string> argv = {
            "unshare",
            "-m",
            "sh",
            "-c",
            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
            folder};
        argv.insert(argv.end(), korvale.begin(), korvale.end());
        return RunChild(argv, scratch);
    }
};

TEST_F(ReadOnlyFolder, ReportsAndLogs) {
    if (geteuid() == 0 && !testing::PrivateMountsAllowed())
        GTEST_SKIP() << "running as root without mount namespaces: no read-only folder to test";
    const std::string reason = geteuid() == 0 ? "Read-only file system" : "Permission denied";
    struct Case {
        std::string folder;  // the folder made read-only
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {dir.path().string(), QuickRun({dataset}),
         "Korvale Error: Cannot write the file \"" + dir.file("small.Korvale") + "\": " + reason +
             "."},
        {logs, QuickRun({"--set", "verbose=YES", "--log-dir", logs, dataset}),
         "cannot write the run logs into the folder \"" + logs + "\" (--log-dir): " + reason + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        testing::ChildResult run = RunWithReadOnly(c.folder, c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_FALSE(fs::exists(dir.file("small.Korvale")));
        EXPECT_TRUE(fs::is_empty(logs));
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
    }
}

// A full disk: a small tmpfs in a mount namespace of its own, filled up
// before the run; the listing of the folder after the run is kept outside.
TEST_F(WriteFailure, AFullDisk) {
    if (!testing::PrivateMountsAllowed())
        GTEST_SKIP() << "no mount namespaces here, so no small file system to fill";
    const std::string disk = dir.file("disk");
    fs::create_directory(disk);
    const std::string listing = dir.file("listing.txt");
    // $0 the disk, $1 the dataset, $2 the program, $3 the listing, $4 the
    // folder the dataset is analysed in ("disk": copied onto the full disk),
    // then the run's own arguments.
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 99; d=$0; p=$1; k=$2; l=$3; w=$4; "
        "shift 4; if [ \"$w\" = disk ]; then cp \"$p\" \"$d\"/; p=$d/small.Int; fi; "
        "head -c 1048576 /dev/zero > \"$d\"/fill 2>/dev/null; "
        "\"$k\" run --set numEnvelopeRuns=0 --set MCReps=500 \"$@\" \"$p\"; s=$?; "
        "ls -A \"$d\" > \"$l\"; exit $s";
    struct Case {
        const char* where;  // "disk" or "beside": the dataset's folder
        std::vector<std::string> args;
        std::string failed;  // the file that could not be written
        std::string listed;  // what the full disk holds afterwards
    } cases[] = {
        {"disk", {}, disk + "/small.Korvale", "fill\nsmall.Int\n"},
        {"beside",
         {"--set", "verbose=YES", "--log-dir", disk},
         disk + "/small.Int_Log.txt",
         "fill\nsmall.Int_Log.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<std::string> argv = {
            "unshare", "-m",   "sh", "-c", script, disk, dataset, testing::KorvaleBinary().string(),
            listing,   c.where};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testing::ChildResult run = RunChild(argv, scratch);
        if (run.status == 99) GTEST_SKIP() << "cannot mount a tmpfs here: " << run.err;
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "Korvale Error: Cannot write the file \"" + c.failed +
                                          "\": No space left on device."))
            << run.err;
        EXPECT_EQ(TempDir::read(listing), c.listed);
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
        fs::remove(dir.file("small.Korvale"));
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// A dataset name of 255 bytes, the most a file name can hold: the reports
// whose names are cut to fit are written and listed; every other file that
// cannot be named ends the dataset with an error.
TEST_F(WriteFailure, ADatasetNameAsLongAsTheFileSystemAllows) {
    const std::string stem(251, 'g');
    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> written;  // names listed under "Wrote"
        std::string unnamed;               // the file that cannot be named, if any
        bool bounded = true;
    } cases[] = {
        {{"--set", "includeMeanCSD=YES"},
         {stem.substr(0, 242) + ".Korvale", stem.substr(0, 242) + ".MeanCSD",
          stem.substr(0, 242) + ".Region"},
         ""},
        {{"--set", "outputHull=YES", "--set", "sampleShape=0"}, {}, stem + "_bbox.txt", false},
        {{"--set", "verbose=YES", "--log-dir", logs}, {}, "logs/" + stem + ".Int_Log.txt"},
        {{"--set", "numEnvelopeRuns=1", "--save-simulations"}, {}, stem + "_Sim_1.Int"},
        {{"--set", "doShave=YES", "--set", "ShaveSave=YES"}, {}, stem + "_shave_0.Int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.back());
        const std::string longDataset = dir.write(stem + ".Int", GridDataset(60, c.bounded));
        std::vector<std::string> args = c.settings;
        args.push_back(longDataset);
        testing::ChildResult run = RunKorvale(QuickRun(args), scratch);
        if (c.unnamed.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(Contains(run.err, "Korvale Error: Cannot write the file \"" +
                                              dir.file(c.unnamed) + "\": File name too long."))
                << run.err;
        }
        std::string listed;
        for (const std::string& name : c.written) listed += "Wrote " + dir.file(name) + "\n";
        // The region statement follows what was written, named by the cut name.
        const std::string region = "Region analysed, " + stem.substr(0, 242) + ": ";
        const std::size_t stated = run.out.find(region);
        EXPECT_EQ(stated != std::string::npos, !c.written.empty()) << run.out;
        EXPECT_EQ(run.out.substr(0, stated), listed);
        for (const std::string& name : c.written) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>());
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.is_regular_file()) fs::remove(entry.path());
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// Ctrl-C once the results are written cannot turn a completed run into a
// killed one: the process still ends with status 0.
TEST_F(WriteFailure, ACtrlCAfterTheResultsAreWrittenLeavesTheRunCompleted) {
    int interrupted = 0;
    for (int attempt = 0; attempt < 15; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string err = scratch.file("err-" + std::to_string(attempt) + ".txt");
        pid_t child = testing::StartChild({testing::KorvaleBinary().string(), "run", "--set",
                                           "numEnvelopeRuns=0", "--set", "MCReps=500", dataset},
                                          "/dev/null", err);
        int status = -1;
        for (int i = 0; i < 20000 && status < 0; ++i) {
            if (Contains(TempDir::read(err), "Calculations complete!")) {
                kill(child, SIGINT);
                ++interrupted;
                status = testing::WaitForChild(child);
            } else if (int done = 0; waitpid(child, &done, WNOHANG) == child) {
                status = WIFEXITED(done) ? WEXITSTATUS(done) : 128 + WTERMSIG(done);
            } else {
                usleep(200);
            }
        }
        EXPECT_EQ(status, 0) << TempDir::read(err);
        EXPECT_TRUE(fs::exists(dir.file("small.Korvale")));
        fs::remove(dir.file("small.Korvale"));
    }
    EXPECT_GT(interrupted, 0) << "no run was still there to be interrupted";
}

}  // namespace
}  // namespace korvale
