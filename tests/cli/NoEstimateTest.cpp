// Where the results file's number stands for "no estimate" (Lgd and MCF3gd
// at distances without guard crystals, written 0 where PCFgd is NAN), the
// export shows none, as it does for PCFgd.
#include <gtest/gtest.h>

#include <sstream>

#include "CliFixture.h"

namespace korvale {
namespace {

using korvale::testing::CliTest;
using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::TempDir;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    // Splits at every comma with no regard for quotes. A last cell that is empty is dropped:
    // "a,b," gives two fields.
    for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
    return f;
}

class NoEstimate : public CliTest {};

TEST_F(NoEstimate, GuardCurvesWithoutGuardCrystalsAreNaInTheExport) {
    TempDir dir;
    const std::string dataset =
        dir.write("granite_prism.Int",
                  TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
    ASSERT_EQ(
        Invoke({"run", "--quiet", "--set", "numEnvelopeRuns=3", "--set", "MCReps=300", dataset})
            .status,
        0);
    const Invocation csv = Invoke({"export", dir.file("granite_prism.Korvale"), "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::stringstream in(csv.out);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> head = Fields(line);
    auto column = [&](const std::string& name) {
        // Columns are found by heading, so the test does not depend on their order. A missing
        // heading is a failure that does not stop the test; index 0 is returned just so that the
        // lambda has a value.
        for (std::size_t c = 0; c < head.size(); ++c)
            if (head[c] == name) return c;
        ADD_FAILURE() << "no column " << name;
        return std::size_t{0};
    };
    const std::size_t pcfgd = column("PCFgd"), lgd = column("Lgd value"), mcf3gd = column("MCF3gd");
    int undefined = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        // Just the distances where PCFgd has no estimate matter here; the other two curves must be
        // NA on those same rows.
        if (f[pcfgd] != "NA") continue;
        ++undefined;
        EXPECT_EQ(f[lgd], "NA") << line;
        EXPECT_EQ(f[mcf3gd], "NA") << line;
    }
    // Without one such row the loop would have compared nothing, and the test would pass empty.
    EXPECT_GT(undefined, 0) << "the example has distances without guard crystals";
}

}  // namespace
}  // namespace korvale
