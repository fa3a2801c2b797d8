// Reading the .GFJ file back: every value the writer wrote, in both envelope
// modes, what its "#" lines state, and clear errors for malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/DistanceFunctionsFile.h"
#include "io/DistanceFunctionsReader.h"
#include "stats/DistanceFunctions.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::TempDir;

// Three distances; a missing F_cs, a missing J in one simulation, values
// that do not round to seven digits.
DistanceFunctionResults ThreeDistances() {
    // The distances are not in ascending order, so the reader also has to keep the rows as they
    // stand in the file.
    DistanceFunctionResults results;
    results.r = {0, 0.5, 1.0 / 3};
    results.intensity = 2.5;
    results.crystalsUsed = 12;
    results.grid.cells[0] = results.grid.cells[1] = results.grid.cells[2] = 2;
    results.grid.points.resize(8);
    results.measured = {std::vector<double>{0, 0.25, 2.0 / 3},
                        {0, 0.5, 0.7},
                        {0, 0.75, 0.9},
                        {0, NAN, 0.95},
                        {1, 3, 1.0 / 7}};
    // The values are out of order as well, so limits taken from the first and last simulation
    // would be wrong.
    for (const double v : {0.1, 0.3, 0.2}) {
        DistanceCurves sim;
        for (auto& curve : sim) curve = {0, v, v / 3};
        // J is missing at distance 0.5 in each of the three simulations, so its envelope there
        // must come back as NaN in both modes.
        sim[kJrs] = {1, NAN, v};
        results.simulations.push_back(sim);
    }
    return results;
}

// Two missing values count as equal, which a plain comparison would reject because NaN is never
// near anything. The tolerance is 1e-7 up to a size of 1 and grows with the value beyond: 3e-7 for
// a wanted 3. It leaves room for rounding in the text, where 2/3 is stored as 6.6666667E-01.
void ExpectClose(double got, double want, const std::string& what) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
        return;
    }
    EXPECT_NEAR(got, want, 1e-7 * std::max(1.0, std::fabs(want))) << what;
}

// Writes the same results once per envelope mode, reads the file back and compares it with the
// results in memory, not with fixed text.
TEST(DistanceFunctionsReader, ReadsBackEveryValueTheWriterWrote) {
    const DistanceFunctionResults results = ThreeDistances();
    for (const bool sigmas : {false, true}) {
        SCOPED_TRACE(sigmas ? "mean and SD" : "limits");
        TempDir dir;
        const std::string path = dir.file("run7.GFJ");
        // The mean and SD pass also sets shave step 2 while the other has none, so two passes
        // cover both choices.
        const DistanceFunctionsFileInfo info{
            "run7.Int", "Korvale v9", static_cast<short>(sigmas ? 2 : -1), sigmas, 90, {}, {}};
        WriteDistanceFunctionsFile(path, results, info);
        const DistanceFunctions d = ReadDistanceFunctions(path);

        EXPECT_EQ(d.path, path);
        EXPECT_EQ(d.dataset(), "run7.Int");
        EXPECT_EQ(d.simulations(), 3);
        EXPECT_EQ(d.shaveStep(), sigmas ? 2 : -1);
        // With mean and standard deviation there is no confidence level to state, and -1 stands
        // for that.
        EXPECT_EQ(d.confidence(), sigmas ? -1 : 90);
        EXPECT_EQ(d.note("Crystals used"), "12");
        // The ninth line is the one for the shave step.
        EXPECT_EQ(d.comments.size(), sigmas ? 9u : 8u);
        // Lines are counted from 1 and the heading follows the comments directly.
        EXPECT_EQ(d.headingLine, d.comments.size() + 1);

        // One distance, five estimates, two Poisson columns and a pair of envelope columns per
        // estimate: 1 + 5 + 2 + 10 = 18.
        ASSERT_EQ(d.table.headings.size(), 18u);
        ASSERT_EQ(d.table.rowCount(), 3u);
        // G and F share one Poisson curve, so a single list serves both columns.
        const std::vector<double> poisson = PoissonDistribution(results.intensity, results.r);
        for (std::size_t j = 0; j < 3; ++j) {
            ExpectClose(d.require("r")[j], results.r[j], "r");
            ExpectClose(d.require("G_pois")[j], poisson[j], "G_pois");
            ExpectClose(d.require("F_pois")[j], poisson[j], "F_pois");
            for (int k = 0; k < kNumDistanceEstimates; ++k) {
                const std::string name = kDistanceEstimateNames[k];
                EXPECT_EQ(d.envelopeOf(name), sigmas ? EnvelopeKind::MeanSD : EnvelopeKind::Limits);
                ExpectClose(d.require(name)[j], results.measured[k][j], name);
                // The expected pair comes from the same call in either mode: limits at 90 % or
                // mean and SD, matched below by the column suffix.
                const auto [first, second] = results.Envelope(k, j, sigmas, 90);
                ExpectClose(d.require(name + (sigmas ? "_mean" : "_lo"))[j], first, name + " lo");
                ExpectClose(d.require(name + (sigmas ? "_sd" : "_hi"))[j], second, name + " hi");
            }
        }
        EXPECT_TRUE(std::isnan(d.require("F_cs")[1]));
    }
}

// Parses broken texts from memory and checks the file, line and problem that the error carries.
TEST(DistanceFunctionsReader, MalformedFilesNameTheFileAndLine) {
    const std::string head = "# Dataset:\ta.Int\nr\tG_rs\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t line;
        std::string says;
    } cases[] = {
        {"not text", "r\tG_rs\n0\t\xff\xfe\n", 0, "is not UTF-8 text"},
        {"empty", "", 0, "has no heading row"},
        {"comments only", "# Dataset:\ta.Int\n# Simulations:\t3\n", 0, "has no heading row"},
        {"numbers where the heading row goes", "# x\n0\t0.5\n", 2,
         "the heading row must start with \"r\", found \"0\""},
        {"a column without a name", "r\tG_rs\t\tF_rs\n", 1,
         "column 3 of the heading row has no name"},
        {"a column named twice", "r\tG_rs\tG_rs\n", 1, "names \"G_rs\" twice"},
        {"a short row", head + "0\t0\n0.1\n", 4, "a row has 1 columns, expected 2"},
        {"a long row", head + "0\t0\t0\n", 3, "a row has 3 columns, expected 2"},
        {"a word", head + "0\t0\n0.1\tlots\n", 4, "column \"G_rs\" is not a number: \"lots\""},
        {"an empty cell", head + "0\t\n", 3, "column \"G_rs\" is not a number: \"\""},
        {"trailing text", head + "0.1x\t0\n", 3, "column \"r\" is not a number: \"0.1x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseDistanceFunctions(c.bytes, "/d/a.GFJ");
            // Reached only when the parser accepts the text, which must fail the test.
            ADD_FAILURE() << "no error";
        } catch (const ResultsReadError& e) {
            EXPECT_EQ(e.file(), "/d/a.GFJ");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.problem().find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(DistanceFunctionsReader, AcceptsLineEndsAndNAAndNamesAMissingColumn) {
    const DistanceFunctions d = ParseDistanceFunctions(
        "# Simulations:\tmany\r\n\r\nr\tG_rs\r\n0\tNA\r\n0.5\t0.25", "x.GFJ");
    // "many" is not a count, so the number of simulations is unknown and given as -1; the file is
    // still accepted.
    EXPECT_EQ(d.simulations(), -1);
    EXPECT_EQ(d.confidence(), -1);
    EXPECT_EQ(d.dataset(), "");
    EXPECT_EQ(d.headingLine, 3u);
    ASSERT_EQ(d.table.rowCount(), 2u);
    EXPECT_TRUE(std::isnan(d.require("G_rs")[0]));
    // 0.25 has an exact binary form, so equality needs no tolerance.
    EXPECT_EQ(d.require("G_rs")[1], 0.25);
    // No envelope columns go with G_rs here, so there is no envelope and no error.
    EXPECT_EQ(d.envelopeOf("G_rs"), EnvelopeKind::None);
    try {
        // Asking for a column that is absent throws, and the message points to the heading row.
        d.require("G_han");
        ADD_FAILURE() << "no error";
    } catch (const ResultsReadError& e) {
        EXPECT_EQ(std::string(e.what()), "x.GFJ: line 3: the heading row has no column \"G_han\"");
    }
}

// Takes the path from the results file and tells three states apart: no file gives an empty
// result, a good file is read, and a malformed one throws.
TEST(DistanceFunctionsReader, TheFileBesideTheResults) {
    TempDir dir;
    ResultsData results;
    results.path = dir.file("run7.Korvale");
    EXPECT_FALSE(ReadDistanceFunctionsBeside(results).has_value());
    dir.write("run7.GFJ", "r\tG_rs\n0\t0\n");
    const auto d = ReadDistanceFunctionsBeside(results);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->path, dir.file("run7.GFJ"));
    // The row now has one column where the heading has two, so the file is present but cannot be
    // read, which must not pass for a missing one.
    dir.write("run7.GFJ", "r\tG_rs\n0\n");
    EXPECT_THROW(ReadDistanceFunctionsBeside(results), ResultsReadError);
}

}  // namespace
}  // namespace korvale
