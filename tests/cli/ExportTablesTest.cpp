// korvale export --table: the single-scale statistics with their envelopes
// and verdicts, the deciles and the parameters, each its own CSV/TSV table.
#include <gtest/gtest.h>

#include "CliFixture.h"

namespace korvale {
namespace {

using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::Lines;

// The results file that every case below exports.
const std::string kSmall = std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";

// Checks the size, the heading and chosen rows of each table, then that an unknown table name is
// refused.
TEST(ExportTables, EachTableHasItsOwnRowsInCsvAndTsv) {
    struct Case {
        const char* table;
        const char* format;
        // 11 statistics, 9 deciles and 4 parameters, each plus one, give 12, 10 and 5.
        std::size_t rows;  // with the heading row
        std::vector<std::string> lines;
    } cases[] = {
        {"single-scale",
         "csv",
         12,
         {"quantity,label,value,env_min,env_max,env_mean,env_sd,verdict",
          "num_crystals,Number of crystals,2,NA,NA,NA,NA,NA",
          "excess_kurtosis,Excess Kurtosis,NA,NA,NA,NA,NA,NA",
          "mean_separation,Mean separation,4.0000000E-01,3.5000000E-01,4.5000000E-01,NA,NA,inside",
          "ordering_index,Ordering index,1.2500000E+00,9.0000000E-01,1.1000000E+00,NA,NA,above"}},
        {"deciles", "tsv", 10, {"decile\tradius_cm", "1\t1.0000000E-01"}},
        {"parameters", "csv", 5, {"key,value", "numEnvelopeRuns,19", "confidence,90"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const Invocation r = Invoke({"export", kSmall, "--format", c.format, "--table", c.table});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        EXPECT_EQ(lines.size(), c.rows) << r.out;
        // The heading must come first; the loop below accepts the other lines at any position. The
        // verdict compares value and limits: 0.4 lies between 0.35 and 0.45, so inside, and 1.25
        // exceeds 1.1, so above.
        EXPECT_EQ(lines.front(), c.lines.front());
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    const Invocation bad = Invoke({"export", kSmall, "--format", "csv", "--table", "radii"});
    EXPECT_EQ(bad.status, 2);
    // The refusal must name a valid table, not just repeat the wrong word.
    EXPECT_NE(bad.err.find("single-scale"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace korvale
