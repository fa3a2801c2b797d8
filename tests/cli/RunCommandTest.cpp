#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "CliFixture.h"
#include "store/SettingsStore.h"
#include "support/Text.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::testing::CliTest;
using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::TempDir;

using korvale::testing::Contains;

// A measured dataset with stated prism bounds: `n` crystals on a jittered
// grid inside a 3 cm cube, radii 0.05 - 0.12 cm. `badNumberAt` > 0 gives that
// crystal line a wrong number; `outside` crystals are moved past the bounds.
std::string Dataset(int n, int badNumberAt = 0, int outside = 0) {
    std::string text = "Korvale test dataset\nMeasured test crystals\nNumber of crystals:\t" +
                       std::to_string(n) + "\nTotal volume:\t27.0\nBounds:\t0\t0\t0\t3\t3\t3\n";
    for (int i = 1; i <= n; ++i) {
        int gx = (i - 1) % 5, gy = (i - 1) / 5 % 5, gz = (i - 1) / 25;
        double x = 0.3 + 0.6 * gx + 0.013 * (i % 7), y = 0.3 + 0.6 * gy + 0.011 * (i % 5),
               z = 0.3 + 0.6 * gz + 0.017 * (i % 3);
        if (i <= outside) x += 3.5;
        double r = 0.05 + 0.01 * (i % 8);
        int number = i == badNumberAt ? i + 5 : i;
        char line[160];
        std::snprintf(line, sizeof line, "%d\t%.4f\t%.4f\t%.4f\t%.4f\t0\t%d\n", number, x, y, z, r,
                      i);
        text += line;
    }
    return text;
}

// Settings that keep a run short: no envelope simulations, few Monte Carlo points.
std::vector<std::string> Quick(std::vector<std::string> args) {
    std::vector<std::string> quick = {"run", "--set", "numEnvelopeRuns=0", "--set", "MCReps=500"};
    quick.insert(quick.end(), args.begin(), args.end());
    return quick;
}

class RunCommand : public CliTest {
  protected:
    TempDir dir;
    std::string dataset = dir.write("small.Int", Dataset(60));
    std::string results = dir.file("small.Korvale");
};

TEST_F(RunCommand, ACompletedRunWritesBesideTheDatasetAndLeavesTheStoreAlone) {
    Invocation run = Invoke(Quick({dataset}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(results)) << run.err;
    EXPECT_TRUE(Contains(run.out, "Wrote " + results + "\n")) << run.out;
    EXPECT_TRUE(Contains(run.err, "Reading data file: " + dataset + "\n")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Calculations complete!")) << run.err;
    // The overrides were for this run only.
    SettingsStore store;
    EXPECT_FALSE(store.storedText("numEnvelopeRuns").has_value());
    EXPECT_FALSE(store.storedText("MCReps").has_value());
    // ... and the report shows the values the run used.
    std::string report = TempDir::read(results);
    EXPECT_TRUE(Contains(report, "numEnvelopeRuns: 0\n")) << report.substr(0, 2000);
    EXPECT_TRUE(Contains(report, "MCReps: 500\n"));
}

// The distance functions come with the option only, beside the results,
// which keep their bytes; the desktop program's stored choice is not read.
TEST_F(RunCommand, TheDistanceFunctionsFileComesWithTheOptionOnly) {
    const std::string gfj = dir.file("small.GFJ");
    Invocation plain = Invoke(Quick({dataset}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string before = TempDir::read(results);
    EXPECT_FALSE(fs::exists(gfj));
    {
        SettingsStore store;
        store.setDistanceFunctions(true);
        ASSERT_TRUE(store.sync());
    }
    Invocation stored = Invoke(Quick({dataset}));
    EXPECT_FALSE(fs::exists(gfj)) << stored.err;
    {
        SettingsStore store;
        store.setDistanceFunctions(false);
        ASSERT_TRUE(store.sync());
    }

    Invocation run = Invoke(Quick({"--distance-functions", dataset}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Wrote " + gfj + "\n")) << run.out;
    EXPECT_EQ(TempDir::read(results), before);
    const std::string text = TempDir::read(gfj);
    EXPECT_EQ(text.rfind("# Dataset:\tsmall.Int\n# Korvale v", 0), 0u) << text.substr(0, 300);
    EXPECT_TRUE(Contains(text, "\n# Simulations:\t0\n")) << text.substr(0, 600);
    EXPECT_TRUE(Contains(text, "\nr\tG_rs\tG_han\tF_rs\tF_cs\tJ_rs\tG_pois\tF_pois\tG_rs_lo\t"));
    // Eleven "#" lines (three of them the run's stamp), the header row and
    // 65 distances, joined by line ends.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, 11 + 1 + 65);
}

TEST_F(RunCommand, SetWinsOverTheSettingsFileWhichWinsOverTheStore) {
    {
        SettingsStore store;
        store.setText("seed", "11");
        store.setText("confidence", "90");
        store.sync();
    }
    std::string ini = dir.write("run.ini", "[General]\nseed=99\nnumEnvelopeRuns=5\n");
    Invocation run = Invoke(Quick({"--settings", ini, "--set", "numEnvelopeRuns=0", dataset}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string report = TempDir::read(results);
    EXPECT_TRUE(Contains(report, "seed: 99\n"));
    EXPECT_TRUE(Contains(report, "numEnvelopeRuns: 0\n"));
    EXPECT_TRUE(Contains(report, "confidence: 90\n"));
    EXPECT_EQ(SettingsStore().storedText("seed"), "11");
}

TEST_F(RunCommand, QuietPrintsNothing) {
    Invocation run = Invoke(Quick({"--quiet", dataset}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::exists(results));
}

TEST_F(RunCommand, TheRunLogGoesToTheLogFolder) {
    TempDir logs;
    Invocation run =
        Invoke(Quick({"--set", "verbose=YES", "--log-dir", logs.path().string(), dataset}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::string log = logs.file("small.Int_Log.txt");
    ASSERT_TRUE(fs::exists(log)) << run.err;
    EXPECT_EQ(TempDir::read(log).rfind("Reading data file: " + dataset + "\n", 0), 0u);
    EXPECT_TRUE(Contains(run.out, "Wrote " + log + "\n")) << run.out;
}

TEST_F(RunCommand, AMissingDesktopFolderIsSaidOnce) {
    // The default log folder may be missing (a named one may not: see the
    // write-failure tests).
    std::string absent = dir.file("no-such-folder");
    std::string second = dir.write("other.Int", Dataset(60));
    setenv("XDG_DESKTOP_DIR", absent.c_str(), 1);
    Invocation run = Invoke(Quick({"--set", "verbose=YES", dataset, second}));
    unsetenv("XDG_DESKTOP_DIR");
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t first = run.err.find("does not exist");
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("does not exist", first + 1), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(results));
}

TEST_F(RunCommand, ABadDatasetIsNamedAtTheEndTheOthersAreAnalysedAndTheStatusIsOne) {
    std::string broken = dir.write("broken.Int", Dataset(30, 12));
    std::string after = dir.write("after.Int", Dataset(60));
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        fs::remove(dir.file("after.Korvale"));
        Invocation run = Invoke(Quick({"--jobs", jobs, broken, after}));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "Korvale Error: ")) << run.err;
        EXPECT_TRUE(Contains(run.err, "ended after an error")) << run.err;
        EXPECT_TRUE(fs::exists(dir.file("after.Korvale"))) << run.err;
        EXPECT_TRUE(Contains(run.err, "korvale: 1 of 2 datasets failed:\n  " + broken +
                                          ": Cannot read the Integrate file \"" + broken +
                                          "\", line 17: crystal line 12 carries number 17"))
            << run.err;
    }
    // Said even in a quiet run.
    Invocation quiet = Invoke(Quick({"--quiet", broken, after}));
    EXPECT_EQ(quiet.status, 1);
    EXPECT_TRUE(Contains(quiet.err, "korvale: 1 of 2 datasets failed:")) << quiet.err;
}

TEST_F(RunCommand, AnUnreadableStoredSettingStopsTheRunBeforeItStarts) {
    {
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Korvale", "Korvale");
        raw.setValue("numNNDist", "six");
        raw.sync();
    }
    Invocation run = Invoke(Quick({dataset}));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "numNNDist")) << run.err;
    EXPECT_FALSE(fs::exists(results));
    // An override of the bad value lets the run go ahead.
    EXPECT_EQ(Invoke(Quick({"--set", "numNNDist=6", dataset})).status, 0);
}

TEST_F(RunCommand, TheBoundsQuestionIsAnsweredByTheOption) {
    // The stated bounds are checked when the hull builder runs, as it does
    // for an inscribed primitive.
    std::string loose = dir.write("loose.Int", Dataset(60, 0, 2));
    Invocation run =
        Invoke(Quick({"--set", "exscribedPrimitive=NO", "--bounds-error", "discard", loose}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "Bounds Error: There is a problem: 2 crystals (out of 60)"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "-> \"Discard Crystals\" (--bounds-error discard)")) << run.err;

    // Without the option and without a terminal the default is taken and said.
    run = Invoke(Quick({"--set", "exscribedPrimitive=NO", loose}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "-> \"Discard Crystals\" (no terminal to answer")) << run.err;
}

// ---- Ctrl-C, with the real program in a child process ------------------

fs::path KorvaleProgram() {
    // The test runs from <build>/tests; the program is <build>/korvale.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "korvale";
}

struct Child {
    pid_t pid = -1;
    std::string errPath;
};

Child Start(const std::vector<std::string>& args, const std::string& errPath) {
    Child child;
    child.errPath = errPath;
    std::string program = KorvaleProgram().string();
    child.pid = fork();
    if (child.pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// Waits until the child's error output holds `text` (false after 20 s or
// when the child has ended). It looks every millisecond: a stopped run ends
// a few milliseconds after it says so, and a second signal must come first.
bool WaitForOutput(const Child& child, const std::string& text) {
    for (int i = 0; i < 20000; ++i) {
        if (Contains(TempDir::read(child.errPath), text)) return true;
        if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The child's exit status (128 + signal when killed); kills it after 60 s.
int Finish(const Child& child) {
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    ADD_FAILURE() << "korvale did not end after Ctrl-C";
    return -1;
}

class Interrupt : public RunCommand {
  protected:
    void SetUp() override {
        RunCommand::SetUp();
        if (!fs::exists(KorvaleProgram())) GTEST_SKIP() << "no program at " << KorvaleProgram();
        // Many envelope simulations keep the run busy long enough to interrupt.
        big = dir.write("big.Int",
                        TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
    }
    std::vector<std::string> LongRun() { return {"run", "--set", "numEnvelopeRuns=5000", big}; }
    // What the folder holds besides the dataset and the error output.
    std::vector<std::string> LeftBehind() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            if (name != "big.Int" && name != "small.Int" && name != "err.txt")
                names.push_back(name);
        }
        return names;
    }
    std::string big;
};

// Ctrl-C at the terminal and SIGTERM from a batch scheduler at a job's time
// limit ask for the same clean stop.
struct StopSignal {
    const char* name;
    int first;
    int second;
    int quitStatus;  // after the second signal
};

class StopSignals : public Interrupt, public ::testing::WithParamInterface<StopSignal> {};

TEST_P(StopSignals, TheFirstStopsCleanlyWithStatusThree) {
    Child child = Start(LongRun(), dir.file("err.txt"));
    ASSERT_TRUE(WaitForOutput(child, "Reading data file"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child.pid, GetParam().first);
    int status = Finish(child);
    std::string err = TempDir::read(child.errPath);
    if (status == 0) GTEST_SKIP() << "the run ended before the interrupt arrived";
    EXPECT_EQ(status, 3) << err;
    EXPECT_TRUE(Contains(err, "stopping at the next step")) << err;
    EXPECT_TRUE(Contains(err, "the run was stopped")) << err;
    EXPECT_FALSE(fs::exists(dir.file("big.Korvale")));
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{}) << "no report nor temporary file is left";
}

TEST_P(StopSignals, TheSecondQuitsAtOnce) {
    Child child = Start(LongRun(), dir.file("err.txt"));
    ASSERT_TRUE(WaitForOutput(child, "Reading data file"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child.pid, GetParam().first);
    ASSERT_TRUE(WaitForOutput(child, "stopping"));
    kill(child.pid, GetParam().second);
    int status = Finish(child);
    if (status == 0 || status == 3) GTEST_SKIP() << "the run ended before the second interrupt";
    EXPECT_EQ(status, GetParam().quitStatus);
}

INSTANTIATE_TEST_SUITE_P(Interrupt, StopSignals,
                         ::testing::Values(StopSignal{"CtrlC", SIGINT, SIGINT, 130},
                                           StopSignal{"Terminate", SIGTERM, SIGTERM, 143},
                                           StopSignal{"TerminateThenCtrlC", SIGTERM, SIGINT, 130}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// A results file handed to `run` is named for what it is, with the commands
// that read it; nothing runs.
TEST_F(RunCommand, AResultsFileIsNotADataset) {
    ASSERT_EQ(Invoke(Quick({"--quiet", dataset})).status, 0);
    Invocation run = Invoke(Quick({dataset, results}));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "korvale run: " + results +
                                      ": this is a results file: did you mean korvale plot or "
                                      "korvale export?"))
        << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace korvale
