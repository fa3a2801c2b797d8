// The reports of one run share its identifier; `korvale export` and
// `korvale plot` read the .GFJ file beside a results file only when it was
// written with those results.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "CliFixture.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::testing::CliTest;
using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::TempDir;

// Analyses one dataset twice in a temporary folder, with the distance functions the first time and
// without them the second. The test takes the run identifier from the first side file, looks for
// it in the run log, and later expects it in the message export prints about the leftover file.
// The order matters: only the first run asks for a .GFJ, so the second leaves results and side
// file mismatched.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ReportsBelong : public CliTest {
  protected:
    // Must stay the first member: the initializers below call it, and members are initialized in
    // declaration order.
    TempDir dir;
    std::string dataset = dir.write(
        "granite.Int", TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
    std::string results = dir.file("granite.Korvale");
    std::string gfj = dir.file("granite.GFJ");

    Invocation Run(const std::string& seed, bool distance) {
        std::vector<std::string> args = {"run",   "--quiet",     "--set",     "numEnvelopeRuns=2",
                                         "--set", "MCReps=500",  "--set",     "seed=" + seed,
                                         "--set", "verbose=YES", "--log-dir", dir.path().string()};
        if (distance) args.push_back("--distance-functions");
        args.push_back(dataset);
        return Invoke(args);
    }
};

TEST_F(ReportsBelong, TheRunLogAndTheSideFileNameOneRunAndAnEarlierRunsFileIsLeftOut) {
    Invocation run = Run("7", true);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string side = TempDir::read(gfj);
    // Holds iterators into `side`, not copies, so `side` must stay alive and unchanged while id[1]
    // is used.
    std::smatch id;
    ASSERT_TRUE(
        std::regex_search(side, id, std::regex("\n# Run:\t([0-9]{8}T[0-9]{6}Z-[0-9a-f]{8})\n")))
        << side.substr(0, 400);
    EXPECT_TRUE(Contains(TempDir::read(dir.file("granite.Int_Log.txt")),
                         "Run identifier: " + id[1].str() + " (started "));

    Invocation json = Invoke({"export", results, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Matching files give no message, the baseline for the mismatch below.
    EXPECT_EQ(json.err, "");
    EXPECT_TRUE(Contains(json.out, "\"distance_functions\""));

    // A later run with another seed, without the distance functions: the
    // .GFJ left beside the new results is not theirs.
    run = Run("8", false);
    ASSERT_EQ(run.status, 0) << run.err;
    // Without this, a missing .GFJ would also explain an export that lacks the distance functions.
    ASSERT_TRUE(fs::exists(gfj));
    json = Invoke({"export", results, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Contains(
        json.err, "korvale export: granite.GFJ is left out: it was written by run " + id[1].str()))
        << json.err;
    EXPECT_FALSE(Contains(json.out, "\"distance_functions\""));

    const std::string png = dir.file("p.png");
    Invocation plot = Invoke({"plot", results, "--out", png});
    EXPECT_EQ(plot.status, 0) << plot.err;
    EXPECT_TRUE(Contains(plot.err, "granite.GFJ is left out")) << plot.err;
    // Leaving the file out is only a message for a default plot, but an error once a curve that
    // needs it is requested.
    plot = Invoke({"plot", results, "--out", png, "--curves", "G"});
    EXPECT_EQ(plot.status, 1);
    EXPECT_TRUE(Contains(plot.err, "G, F and J cannot be drawn")) << plot.err;
}

}  // namespace
}  // namespace korvale
