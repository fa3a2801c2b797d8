// The .GlobalTests and .GlobalBands files: what the writer writes comes back
// from the reader (rows, untested curves, exits, bands, the reason when
// nothing was tested), and malformed files give errors naming the line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "io/GlobalTestsFile.h"
#include "io/GlobalTestsReader.h"
#include "stats/GlobalTests.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::TempDir;

// The three rows cover a curve that departs (p 0.01), one that was tested and does not depart (p
// 0.42), and one without a result. G_rs has a band but no row, so the bands have to survive
// independently of the rows.
GlobalTestResults TwoCurves() {
    GlobalTestResults results;
    results.simulations = 99;
    results.range = DistanceRange{0.05, 0.5};
    GlobalTestRow erl{"L", kErlTestName, 0.01, 0.01, 0.05, 0.5, 10, 99, {}};
    // Each exit holds a side, a first distance and a last one. The second starts and ends at 0.45,
    // so an exit at a single distance must survive the round trip too.
    erl.exits = {{true, 0.1, 0.25}, {false, 0.45, 0.45}};
    // 1/3 has no finite decimal form and the file keeps seven decimals of the mantissa. It comes
    // back as 0.33333333, about 3e-9 off, which is why the test compares it within 1e-7.
    GlobalTestRow dclf{"L", kDclfTestName, 1.0 / 3, 0.42, 0.05, 0.5, 10, 99, {}};
    // The range is 0 to 0 here, yet the file must show NA for both ends, just as it does for the
    // statistic and the p value.
    GlobalTestRow untested{"PCFgd", kMadTestName, NAN, NAN, 0, 0, 0, 99, {}};
    results.rows = {erl, dclf, untested};
    results.bands = {{"L", {0.05, 0.1}, {-0.01, -0.02}, {0.01, 1.0 / 7}},
                     {"G_rs", {0}, {0}, {0.5}}};
    return results;
}

TEST(GlobalTestsFile, RowsAndBandsReadBackAsWritten) {
    TempDir dir;
    const std::string results = dir.file("run7.Korvale");
    WriteGlobalTestsFiles(results, TwoCurves(), {"run7.Int", "Korvale v1.2.3", -1, {}, {}});
    EXPECT_EQ(GlobalTestsPathFor(results), dir.file("run7.GlobalTests"));
    const GlobalTestsReport report = ReadGlobalTests(dir.file("run7.GlobalTests"));
    EXPECT_EQ(report.dataset(), "run7.Int");
    EXPECT_EQ(report.simulations(), 99);
    EXPECT_NE(report.note("Range").find("--test-range"), std::string::npos);
    EXPECT_TRUE(report.noTests().empty());
    ASSERT_EQ(report.rows.size(), 3u);

    // ASSERT_NE leaves the test on null, so the lines below can dereference the row.
    const GlobalTestRow* erl = report.find("L", "ERL");
    ASSERT_NE(erl, nullptr);
    EXPECT_DOUBLE_EQ(erl->pValue, 0.01);
    EXPECT_EQ(erl->distances, 10u);
    EXPECT_TRUE(erl->Departs());
    ASSERT_EQ(erl->exits.size(), 2u);
    EXPECT_TRUE(erl->exits[0].above);
    EXPECT_DOUBLE_EQ(erl->exits[0].to, 0.25);
    EXPECT_FALSE(erl->exits[1].above);

    const GlobalTestRow* dclf = report.find("L", "DCLF");
    ASSERT_NE(dclf, nullptr);
    EXPECT_NEAR(dclf->statistic, 1.0 / 3, 1e-7);
    EXPECT_FALSE(dclf->Departs());
    const GlobalTestRow* untested = report.find("PCFgd", "MAD");
    ASSERT_NE(untested, nullptr);
    EXPECT_FALSE(untested->Tested());
    // NaN is unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(untested->pValue));

    ASSERT_EQ(report.bands.size(), 2u);
    const GlobalBand* band = report.band("L");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->r.size(), 2u);
    EXPECT_NEAR(band->upper[1], 1.0 / 7, 1e-7);
    EXPECT_NE(report.band("G_rs"), nullptr);

    const std::string text = TempDir::read(dir.file("run7.GlobalTests"));
    // Pins the written text exactly: numbers carry seven decimals, exits are joined by a
    // semicolon, and the closing line end shows that they form the last column.
    EXPECT_NE(text.find("L\tERL\t1.0000000E-02\t1.0000000E-02\t5.0000000E-02\t5.0000000E-01\t10\t99"
                        "\tdeparts\tabove:1.0000000E-01..2.5000000E-01;below:4.5000000E-01.."
                        "4.5000000E-01\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PCFgd\tMAD\tNA\tNA\tNA\tNA\t0\t99\tno test\tNA"), std::string::npos);
}

TEST(GlobalTestsFile, TheReasonStandsInPlaceOfRows) {
    TempDir dir;
    GlobalTestResults none;
    none.simulations = 10;
    none.noTests = kTooFewCrystalsReason;
    WriteGlobalTestsFiles(dir.file("a.Korvale"), none, {"a.Int", "Korvale v1", 2, {}, {}});
    const GlobalTestsReport report = ReadGlobalTests(dir.file("a.GlobalTests"));
    EXPECT_EQ(report.noTests(), kTooFewCrystalsReason);
    EXPECT_TRUE(report.rows.empty());
    // Notes come back as text, so the iteration given as the number 2 is compared with a string.
    EXPECT_EQ(report.note("Shave iteration"), "2");
}

TEST(GlobalTestsFile, MalformedFilesNameTheLine) {
    const std::string heading =
        "# Dataset:\ta.Int\ncurve\ttest\tstatistic\tp_value\tr_min\tr_max\tdistances\tsimulations"
        "\tverdict\toutside\n";
    const struct {
        const char* name;
        std::string bytes;
        // It is 0 where no single line can be blamed, as when the file ends without a heading row.
        std::size_t line;
        const char* says;
    } cases[] = {
        {"no heading", "# Dataset:\ta.Int\n", 0, "no heading row"},
        {"short row", heading + "L\tERL\t1\n", 3, "columns"},
        {"bad test", heading + "L\tKS\t1\t1\t1\t1\t1\t1\tdeparts\tnone\n", 3, "unknown test"},
        {"bad number", heading + "L\tERL\tx\t1\t1\t1\t1\t1\tdeparts\tnone\n", 3, "statistic"},
        {"bad verdict", heading + "L\tERL\t1\t1\t1\t1\t1\t1\tmaybe\tnone\n", 3, "verdict"},
        {"bad exit", heading + "L\tERL\t1\t1\t1\t1\t1\t1\tdeparts\tup:1..2\n", 3, "outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseGlobalTests(c.bytes, "a.GlobalTests");
            // Reached only when the parser returns normally. An exception of another type is not
            // caught below and fails the test through the framework.
            ADD_FAILURE() << "no error";
        } catch (const ResultsReadError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("a.GlobalTests"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace korvale
