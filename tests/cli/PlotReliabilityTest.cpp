// `korvale plot` where things go wrong: an image that cannot be written says
// the system's reason, and a dataset name of tens of kilobytes costs the
// charts no more memory than a short one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>

#include "ChildProcess.h"
#include "CliFixture.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kSmall = std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The results file with `name` as its dataset (its first line).
std::string Renamed(const std::string& name) {
    const std::string text = TempDir::read(kSmall);
    return name + text.substr(text.find('\n'));
}

// The exit status and the peak resident size (KiB) of `argv`.
std::pair<int, long> RunMeasured(const std::vector<std::string>& argv, const TempDir& scratch) {
    const pid_t pid = testing::StartChild(argv, "/dev/null", scratch.file("plot-err"));
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

TEST(PlotReliability, AnImageThatCannotBeWrittenSaysWhy) {
    if (!fs::exists(testing::KorvaleBinary())) GTEST_SKIP() << "no korvale program";
    TempDir dir, scratch;
    const std::string korvale = testing::KorvaleBinary().string();
    fs::create_directory(dir.file("taken.png"));
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string out;
        std::string reason;
        bool needsMounts = false;
    } cases[] = {
        {"a folder in the way",
         {korvale, "plot", kSmall, "--out", dir.file("taken.png")},
         dir.file("taken.png"),
         "Is a directory"},
        // A file size limit stands in for a full disk where no small file
        // system can be mounted.
        {"file size limit",
         {"sh", "-c", "trap '' XFSZ; ulimit -f 2; exec \"$@\"", "sh", korvale, "plot", kSmall,
          "--out", dir.file("big.svg")},
         dir.file("big.svg"),
         "File too large"},
        {"full disk",
         {"unshare", "-m", "sh", "-c",
          "mount -t tmpfs -o size=16k tmpfs \"$0\" || exit 99; "
          "head -c 1048576 /dev/zero > \"$0\"/fill 2>/dev/null; exec \"$@\"",
          dir.path().string(), korvale, "plot", kSmall, "--out", dir.file("full.png")},
         dir.file("full.png"),
         "No space left on device",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsMounts && !testing::PrivateMountsAllowed()) continue;
        testing::ChildResult run = testing::RunChild(c.argv, scratch);
        if (run.status == 99) continue;  // no tmpfs here
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, c.out + ": cannot be written: " + c.reason)) << run.err;
        EXPECT_FALSE(Contains(run.err, "Unknown error")) << run.err;
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos);
}

// Titles and labels are built once from a shortened name: a 51 KB dataset
// name once cost gigabytes (growing with its square).
TEST(PlotReliability, ALongDatasetNameCostsNoMoreMemory) {
    if (!fs::exists(testing::KorvaleBinary())) GTEST_SKIP() << "no korvale program";
    TempDir dir, scratch;
    const std::string shortName = dir.write("short.Korvale", Renamed("small.Int"));
    const std::string longName =
        dir.write("long.Korvale", Renamed(std::string(51000, 'N') + ".Int"));
    const std::string korvale = testing::KorvaleBinary().string();
    for (const char* image : {"chart.png", "chart.svg"}) {
        SCOPED_TRACE(image);
        const auto plain =
            RunMeasured({korvale, "plot", shortName, "--out", dir.file(image)}, scratch);
        const auto named =
            RunMeasured({korvale, "plot", longName, "--out", dir.file(image)}, scratch);
        EXPECT_EQ(plain.first, 0);
        EXPECT_EQ(named.first, 0);
        EXPECT_LT(named.second, 2 * plain.second + 64 * 1024)
            << "long name " << named.second << " KiB, short " << plain.second << " KiB";
    }
}

}  // namespace
}  // namespace korvale
