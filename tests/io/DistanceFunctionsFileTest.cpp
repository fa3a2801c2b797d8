// The .GFJ file: its "#" lines, the header row with the envelope columns of
// either mode, missing values as NA, and its place beside the results file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/DistanceFunctionsFile.h"
#include "stats/DistanceFunctions.h"

namespace korvale {
namespace {

// Builds results by hand with round values, so that the expected lines can be worked out by eye.
DistanceFunctionResults TwoDistances() {
    DistanceFunctionResults results;
    results.r = {0, 0.5};
    results.intensity = 2;
    results.crystalsUsed = 40;
    // The 27 points set below differ from 4 * 4 * 4 = 64, which shows that the file states the
    // points actually held and not the product of the cells.
    results.grid.cells[0] = results.grid.cells[1] = results.grid.cells[2] = 4;
    results.grid.points.resize(27);
    // One curve per estimate, in the column order G_rs, G_han, F_rs, F_cs, J_rs. The NAN has to
    // appear as NA.
    results.measured = {std::vector<double>{0, 0.25}, {0, 0.5}, {0, 0.75}, {0, NAN}, {1, 3}};
    // At distance 0.5 the two simulations give 0.1 and 0.3, which are then the lower and upper
    // limits.
    for (const double v : {0.1, 0.3}) {
        DistanceCurves sim;
        for (auto& curve : sim) curve = {0, v};
        // J replaces the common curve: 1 at distance 0 and missing at 0.5 in both simulations, so
        // its envelope is missing there too.
        sim[kJrs] = {1, NAN};
        results.simulations.push_back(sim);
    }
    return results;
}

// Checks the lines first with confidence limits and no shave step, then with mean and standard
// deviation after a shave step.
TEST(DistanceFunctionsFile, WritesTheRunTheColumnsAndOneRowPerDistance) {
    const DistanceFunctionResults results = TwoDistances();
    DistanceFunctionsFileInfo info{"run7.Int", "Korvale v9", -1, false, 96, {}, {}};
    const std::vector<std::string> lines = DistanceFunctionsLines(results, info);
    // Eight "#" lines, the heading row and two rows of values.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "# Dataset:\trun7.Int");
    EXPECT_EQ(lines[1], "# Korvale v9");
    EXPECT_EQ(lines[2], "# Intensity:\t2.0000000E+00");
    EXPECT_EQ(lines[3], "# Crystals used:\t40");
    EXPECT_EQ(lines[4], "# F test points:\t27 of a 4 x 4 x 4 grid over the region's bounding box");
    EXPECT_EQ(lines[5].rfind("# Estimators:\t", 0), 0u);
    EXPECT_EQ(lines[6], "# Simulations:\t2");
    EXPECT_EQ(lines[7], "# Envelopes:\t96 % confidence limits over the simulations");
    EXPECT_EQ(lines[8],
              "r\tG_rs\tG_han\tF_rs\tF_cs\tJ_rs\tG_pois\tF_pois\tG_rs_lo\tG_rs_hi\tG_han_lo\t"
              "G_han_hi\tF_rs_lo\tF_rs_hi\tF_cs_lo\tF_cs_hi\tJ_rs_lo\tJ_rs_hi");
    const std::string poisson = "6.4908019E-01";  // 1 - exp(-4/3 pi 2 0.5^3) = 1 - exp(-pi/3)
    // The row for distance 0.5. Both Poisson columns hold the same value.
    EXPECT_EQ(lines[10],
              "5.0000000E-01\t2.5000000E-01\t5.0000000E-01\t7.5000000E-01\tNA\t"
              "3.0000000E+00\t" +
                  poisson + "\t" + poisson +
                  "\t1.0000000E-01\t3.0000000E-01\t1.0000000E-01\t3.0000000E-01"
                  "\t1.0000000E-01\t3.0000000E-01\t1.0000000E-01\t3.0000000E-01\tNA\tNA");

    info.useSigmas = true;
    info.shaveNumber = 3;
    const std::vector<std::string> sigma = DistanceFunctionsLines(results, info);
    EXPECT_EQ(sigma[2], "# Shave iteration:\t3");
    EXPECT_EQ(sigma[8], "# Envelopes:\tmean and standard deviation over the simulations");
    EXPECT_NE(sigma[9].find("\tG_rs_mean\tG_rs_sd\t"), std::string::npos) << sigma[9];
    // J at 0 in both simulations: mean 1, SD 0.
    EXPECT_EQ(sigma[10].substr(sigma[10].size() - 27), "1.0000000E+00\t0.0000000E+00");
}

// The heading row keeps its shape when there is nothing to fill it with, first without simulations
// and then without distances too.
TEST(DistanceFunctionsFile, WithoutSimulationsOrDistancesTheColumnsStay) {
    DistanceFunctionResults results = TwoDistances();
    results.simulations.clear();
    DistanceFunctionsFileInfo info{"a.Int", "Korvale v9", -1, false, 96, {}, {}};
    std::vector<std::string> lines = DistanceFunctionsLines(results, info);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 5), "NA\tNA");
    results.r.clear();
    lines = DistanceFunctionsLines(results, info);
    // The note takes the place just before the heading row, which is then the last line because no
    // rows follow.
    EXPECT_EQ(lines[8],
              "# No distances: the mean nearest-neighbour separation is not a positive number");
    EXPECT_EQ(lines.back().rfind("r\tG_rs\t", 0), 0u);
}

// Only the extension changes: a shave suffix stays in the name, and a name without an extension
// gets .GFJ added.
TEST(DistanceFunctionsFile, LiesBesideTheResultsFile) {
    EXPECT_EQ(DistanceFunctionsPathFor("/d/run7.Korvale"), "/d/run7.GFJ");
    EXPECT_EQ(DistanceFunctionsPathFor("/d/run7_shave_2.Korvale"), "/d/run7_shave_2.GFJ");
    EXPECT_EQ(DistanceFunctionsPathFor("/d/run7"), "/d/run7.GFJ");
}

}  // namespace
}  // namespace korvale
