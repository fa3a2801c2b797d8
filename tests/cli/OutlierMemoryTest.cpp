// Memory and time bounded by the work whatever the coordinates: a dataset
// with an outlying coordinate, or stated bounds far beyond its crystals,
// takes about the memory of the same dataset without it (the peak resident
// size of the run's process), and the random-point test that cannot find
// its points ends at once with an error saying why.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "CliFixture.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Measured {
    int status = -1;
    long peakKiB = 0;  // the child's peak resident size
    std::string err;
};

// Runs `korvale ARGS...` and measures its peak resident size.
Measured RunMeasured(const std::vector<std::string>& args, const TempDir& scratch) {
    std::vector<std::string> argv = {testing::KorvaleBinary().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string err = scratch.file("measured-err");
    const pid_t pid = testing::StartChild(argv, "/dev/null", err);
    int status = 0;
    rusage usage{};
    Measured m;
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.peakKiB = usage.ru_maxrss;
    m.err = TempDir::read(err);
    return m;
}

// The example dataset with `edit` applied to its lines (1-based line
// number, the line's tab-separated fields).
std::string EditedExample(const std::function<void(int, std::vector<std::string>&)>& edit,
                          const std::string& afterLine4 = "") {
    std::istringstream in(TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int"));
    std::string out, line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        edit(n, fields);
        for (std::size_t k = 0; k < fields.size(); ++k) out += (k ? "\t" : "") + fields[k];
        out += "\n";
        if (n == 4) out += afterLine4;
    }
    return out;
}

TEST(OutlierMemory, FarCoordinatesCostNoMoreThanTheWork) {
    if (!fs::exists(testing::KorvaleBinary())) GTEST_SKIP() << "no korvale program";
    TempDir dir, scratch;
    const std::string plain = dir.write("plain.Int", EditedExample([](int, auto&) {}));
    struct Case {
        const char* name;
        std::string dataset;
        std::vector<std::string> settings;
        int status;
        std::string message;  // in the error output; empty for none
    } cases[] = {
        {"one crystal at x = 1e6, a cylinder",
         EditedExample([](int n, auto& f) {
             if (n == 5) f[1] = "1000000";
         }),
         {"--set", "sampleShape=2", "--set", "doRandomPt=NO"},
         0,
         ""},
        {"two coordinates mistyped as 1e8",
         EditedExample([](int n, auto& f) {
             if (n == 5) f[1] = "1e8";
             if (n == 9) f[2] = "1e8";
         }),
         {"--set", "sampleShape=1", "--set", "doRandomPt=NO"},
         0,
         ""},
        {"stated bounds of 1e30",
         EditedExample([](int, auto&) {}, "Bounds:\t-1e30\t-1e30\t-1e30\t1e30\t1e30\t1e30\n"),
         {"--set", "doRandomPt=NO"},
         0,
         ""},
        {"random points beside one far crystal",
         EditedExample([](int n, auto& f) {
             if (n == 5) f[1] = "1000000";
         }),
         {"--set", "doQuadrat=NO"},
         1,
         "Korvale Error: Can't do the random point test on this sample.  Fewer than one random "
         "point in 1000 lies nearer to a crystal centre than to the sample's border"},
    };
    // The plain dataset through the same stages: the memory the work itself
    // takes (the correlation functions, which no case is about, are off).
    const std::vector<std::string> common = {
        "run",          "--quiet", "--distance-functions", "--set",
        "doLMcfPcf=NO", "--set",   "numEnvelopeRuns=0"};
    std::vector<std::string> plainArgs = common;
    plainArgs.push_back(plain);
    const Measured reference = RunMeasured(plainArgs, scratch);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("outlier.Int", c.dataset);
        std::vector<std::string> args = common;
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        args.push_back(path);
        const Measured outlier = RunMeasured(args, scratch);
        EXPECT_EQ(outlier.status, c.status) << outlier.err;
        if (!c.message.empty()) {
            EXPECT_NE(outlier.err.find(c.message), std::string::npos) << outlier.err;
        }
        EXPECT_EQ(reference.status, 0) << reference.err;
        // Before the test grid was capped in total these took gigabytes.
        EXPECT_LT(outlier.peakKiB, 2 * reference.peakKiB + 64 * 1024)
            << "outlier " << outlier.peakKiB << " KiB, reference " << reference.peakKiB << " KiB";
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// Memory that runs out during an analysis is said as such, naming the
// dataset and the step, and the dataset keeps its old reports. The limit is
// found by halving between one the run needs more than and one it fits in,
// so the failing allocation is the run's largest, inside the analysis.
TEST(OutlierMemory, MemoryThatRunsOutIsSaid) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
    if (!fs::exists(testing::KorvaleBinary())) GTEST_SKIP() << "no korvale program";
    TempDir dir, scratch;
    const std::string dataset = dir.write(
        "granite.Int", TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
    const std::string results = dir.file("granite.Korvale");
    auto runWithin = [&](long kib) {
        std::ofstream(results) << "old results\n";
        return testing::RunChild(
            {"sh", "-c", "ulimit -v " + std::to_string(kib) + "; exec \"$@\"", "sh",
             testing::KorvaleBinary().string(), "run", "--quiet", "--jobs", "1",
             "--distance-functions", "--set", "numEnvelopeRuns=0", dataset},
            scratch);
    };
    long fits = 1 << 21, fails = 8 << 10;  // KiB
    if (runWithin(fits).status != 0) GTEST_SKIP() << "the run needs more than 2 GiB here";
    testing::ChildResult failed = runWithin(fails);
    while (fits - fails > 2048) {
        const long middle = (fits + fails) / 2;
        testing::ChildResult run = runWithin(middle);
        if (run.status == 0) {
            fits = middle;
        } else {
            fails = middle;
            failed = run;
        }
    }
    failed = runWithin(fails);
    SCOPED_TRACE(std::to_string(fails) + " KiB");
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("Korvale Error: out of memory while analysing the dataset \"" +
                              dataset + "\", at the step \""),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(failed.err.find("unidentified"), std::string::npos) << failed.err;
    EXPECT_EQ(TempDir::read(results), "old results\n");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos);
}

}  // namespace
}  // namespace korvale
