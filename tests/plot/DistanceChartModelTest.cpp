// The G, F and J charts of a hand-made .GFJ file: every series is the file's
// column with gaps where it says NA, the bands are its envelope columns, and
// the chart list mixes them with the correlation curves.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "io/DistanceFunctionsReader.h"
#include "plot/ChartSelection.h"
#include "plot/DistanceChartModel.h"
#include "plot/PlotTestSupport.h"

namespace korvale::plot {
namespace {

using korvale::testing::ExpectSeriesOf;
using korvale::testing::Flatten;

// The band holds the rows where both bounds are present.
void ExpectBandOf(const std::vector<BandSegment>& band, const std::vector<double>& r,
                  const std::vector<double>& lower, const std::vector<double>& upper) {
    // The segments are joined before comparing, so this does not tell where a band is cut; the
    // callers count segments for that. Both bounds need a value for each entry of r, as they are
    // read by the same index.
    std::vector<double> x, lo, hi, gotX, gotLo, gotHi;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (std::isfinite(lower[i]) && std::isfinite(upper[i])) {
            x.push_back(r[i]);
            lo.push_back(lower[i]);
            hi.push_back(upper[i]);
        }
    for (const BandSegment& s : band) {
        gotX.insert(gotX.end(), s.x.begin(), s.x.end());
        gotLo.insert(gotLo.end(), s.lower.begin(), s.lower.end());
        gotHi.insert(gotHi.end(), s.upper.begin(), s.upper.end());
    }
    EXPECT_EQ(gotX, x);
    EXPECT_EQ(gotLo, lo);
    EXPECT_EQ(gotHi, hi);
}

TEST(DistanceChartModel, SeriesAndBandsAreTheFilesColumns) {
    const DistanceFunctions d = ReadDistanceFunctions(testing::LimitsGfjPath());
    const std::vector<double>& r = d.require("r");
    const struct {
        std::size_t function;
        std::vector<std::string> estimates;
        const char* poisson;
        double lowest, highest;  // of every value drawn
    } charts[] = {{0, {"G_rs", "G_han"}, "G_pois", 0, 0.97},
                  {1, {"F_rs", "F_cs"}, "F_pois", 0, 0.85},
                  {2, {"J_rs"}, nullptr, 0.3, 1.5}};
    // Each function is checked estimate by estimate against its own column and that column's _lo
    // and _hi. J has no Poisson column in the table above, and the null pointer selects the check
    // for a constant reference.
    for (const auto& want : charts) {
        const CurveChart c = MakeDistanceChart(d, want.function);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, kDistanceFunctionNames[want.function]);
        EXPECT_EQ(c.title, "small.Int: " + c.name + " (19 simulations)");
        EXPECT_EQ(c.xTitle, "r (cm)");
        EXPECT_EQ(c.yTitle, c.name + "(r)");
        EXPECT_EQ(c.envelope, EnvelopeKind::Limits);
        // The first estimate is the observed curve, the others extras.
        ASSERT_EQ(c.extras.size(), want.estimates.size() - 1);
        // Estimate 0 is stored in the chart's own fields and estimate k in extras[k - 1]: G_rs is
        // the chart's curve, G_han is extras[0].
        for (std::size_t k = 0; k < want.estimates.size(); ++k) {
            const std::string& name = want.estimates[k];
            SCOPED_TRACE(name);
            const auto& observed = k == 0 ? c.observed : c.extras[k - 1].observed;
            const auto& band = k == 0 ? c.band : c.extras[k - 1].band;
            EXPECT_EQ(k == 0 ? c.observedLabel : c.extras[k - 1].label, name);
            EXPECT_EQ(k == 0 ? c.bandLabel : c.extras[k - 1].bandLabel, name + " 95%");
            ExpectSeriesOf(observed, r, d.require(name));
            ExpectBandOf(band, r, d.require(name + "_lo"), d.require(name + "_hi"));
        }
        // The Poisson values of G and F change with r, so they are a curve and the constant is NaN
        // to say that there is none. For J the constant is 1 and the curve stays empty.
        if (want.poisson) {
            EXPECT_TRUE(std::isnan(c.reference));
            EXPECT_EQ(c.referenceLabel, "Poisson");
            ExpectSeriesOf(c.referenceCurve, r, d.require(want.poisson));
        } else {
            EXPECT_EQ(c.reference, 1.0);
            EXPECT_EQ(c.referenceLabel, "Poisson (1)");
            EXPECT_TRUE(c.referenceCurve.empty());
        }
        EXPECT_EQ(c.xMin, 0.0);
        EXPECT_EQ(c.xMax, 0.3);
        // Strictly less and greater: the range leaves some room beyond the lowest and highest
        // value drawn.
        EXPECT_LT(c.yMin, want.lowest);
        EXPECT_GT(c.yMax, want.highest);
    }
    // NA rows split the curves and the bands: G_rs and G_han's band at 0.2.
    const CurveChart g = MakeDistanceChart(d, 0);
    // At 0.2 the value of G_rs is missing but its limits are not, so its curve has two runs and
    // its band one segment. For G_han it is the band that splits.
    EXPECT_EQ(g.observed.size(), 2u);
    EXPECT_EQ(g.extras[0].band.size(), 2u);
    EXPECT_EQ(g.band.size(), 1u);
}

// J is drawn only while 1 - F (measured F_rs and Poisson F_pois) is at least
// 0.1; the spike of its envelope where F nears 1 is left out, and the axes
// fit what is drawn.
TEST(DistanceChartModel, JStopsWhereFNearsOne) {
    // At 0.2 the differences are 1 - 0.85 = 0.15 and 1 - 0.89 = 0.11, so the row stays. At 0.3 the
    // measured one is 1 - 0.95 = 0.05 and the curve ends before it.
    const DistanceFunctions d = ParseDistanceFunctions(
        "# Dataset:\ta.Int\n# Simulations:\t9\n# Envelopes:\t95 % confidence limits\n"
        "r\tF_rs\tF_pois\tJ_rs\tJ_rs_lo\tJ_rs_hi\n"
        "0\t0\t0\t1\t1\t1\n"
        "0.1\t0.5\t0.6\t1.1\t0.8\t1.3\n"
        "0.2\t0.85\t0.89\t1.2\t0.7\t2\n"
        "0.3\t0.95\t0.9\t1.4\t0.5\t350\n"
        "0.4\t0.99\t0.97\t2\t0.1\t900\n",
        "a.GFJ");
    const CurveChart j = MakeDistanceChart(d, 2);
    // The rows at 0, 0.1 and 0.2 remain. Their highest limit is 2, so a yMax below 3 shows that
    // the 350 and 900 further down did not stretch the axis.
    EXPECT_EQ(Flatten(j.observed).size(), 3u);
    EXPECT_EQ(j.xMax, 0.2);
    EXPECT_LT(j.yMax, 3.0);
    // The same rows with F far from 1 keep every distance.
    const DistanceFunctions far = ParseDistanceFunctions(
        "r\tF_rs\tF_pois\tJ_rs\tJ_rs_lo\tJ_rs_hi\n0\t0\t0\t1\t1\t1\n0.4\t0.5\t0.5\t2\t0.1\t3\n",
        "b.GFJ");
    // Here 1 - 0.5 = 0.5 in the last row. The text has no G columns and no "#" lines, and neither
    // is needed to draw J.
    EXPECT_EQ(MakeDistanceChart(far, 2).xMax, 0.4);
}

TEST(DistanceChartModel, MeanAndSDMakeABandAroundTheMean) {
    const DistanceFunctions d = ReadDistanceFunctions(testing::SigmasGfjPath());
    const CurveChart g = MakeDistanceChart(d, 0);
    // A single simulation is written in the singular.
    EXPECT_EQ(g.title, "small.Int, shave step 2: G (1 simulation)");
    EXPECT_EQ(g.envelope, EnvelopeKind::MeanSD);
    EXPECT_EQ(g.bandLabel, "G_rs mean \u00b1 SD");
    const std::vector<double>& r = d.require("r");
    std::vector<double> lo, hi;
    for (std::size_t i = 0; i < r.size(); ++i) {
        // A NaN in either the mean or the SD makes both bounds NaN, and ExpectBandOf then expects
        // no band at that row.
        lo.push_back(d.require("G_han_mean")[i] - d.require("G_han_sd")[i]);
        hi.push_back(d.require("G_han_mean")[i] + d.require("G_han_sd")[i]);
    }
    ExpectBandOf(g.extras[0].band, r, lo, hi);
    ExpectSeriesOf(g.extras[0].envelopeMean, r, d.require("G_han_mean"));
    ExpectSeriesOf(g.envelopeMean, r, d.require("G_rs_mean"));
    // J's SD is missing at the last distance: the band stops, the mean goes on.
    const CurveChart j = MakeDistanceChart(d, 2);
    ASSERT_EQ(j.band.size(), 1u);
    // The mean is there at all three distances, but only two of them have an SD as well.
    EXPECT_EQ(j.band[0].x.size(), 2u);
    EXPECT_EQ(Flatten(j.envelopeMean).size(), 3u);
}

TEST(DistanceChartModel, WithoutSimulationsThereIsNoBand) {
    // The envelope columns exist but hold NA throughout, which must not count as a missing column.
    // The band and its labels are empty, while both observed rows are still drawn.
    const DistanceFunctions d = ParseDistanceFunctions(
        "# Dataset:\ta.Int\n# Simulations:\t0\n"
        "r\tG_rs\tG_han\tG_pois\tG_rs_lo\tG_rs_hi\tG_han_lo\tG_han_hi\n"
        "0\t0\t0\t0\tNA\tNA\tNA\tNA\n0.5\t0.5\t0.5\t0.4\tNA\tNA\tNA\tNA\n",
        "a.GFJ");
    const CurveChart g = MakeDistanceChart(d, 0);
    EXPECT_EQ(g.title, "a.Int: G (no simulations)");
    EXPECT_EQ(g.envelope, EnvelopeKind::None);
    EXPECT_TRUE(g.band.empty());
    EXPECT_TRUE(g.bandLabel.empty());
    EXPECT_TRUE(g.extras[0].bandLabel.empty());
    EXPECT_EQ(Flatten(g.observed).size(), 2u);
}

TEST(DistanceChartModel, AMissingColumnNamesTheFileAndHeadingRow) {
    const struct {
        const char* heading;
        std::size_t function;
        const char* says;
    } cases[] = {
        {"r\tG_han\tG_pois\tG_han_lo\tG_han_hi", 0, "no column \"G_rs\""},
        {"r\tG_rs\tG_han\tG_rs_lo\tG_rs_hi\tG_han_lo\tG_han_hi", 0, "no column \"G_pois\""},
        {"r\tJ_rs\tJ_rs_lo", 2, "no envelope columns for J_rs (J_rs_lo and J_rs_hi, or"},
        {"r\tJ_rs\tJ_rs_mean\tJ_rs_hi", 2, "no envelope columns for J_rs"},
    };
    // The first case shows that G_han does not stand in for a missing G_rs. In the last one there
    // is a mean without an SD and an upper limit without a lower one, and two halves do not make
    // an envelope.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        const DistanceFunctions d =
            ParseDistanceFunctions(std::string("# x\n") + c.heading + "\n", "/d/a.GFJ");
        try {
            MakeDistanceChart(d, c.function);
            ADD_FAILURE() << "no error";
        } catch (const ResultsReadError& e) {
            EXPECT_EQ(e.line(), 2u);
            EXPECT_NE(std::string(e.what()).find(std::string("/d/a.GFJ: line 2: ") +
                                                 "the heading row has " + c.says),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(ChartSelection, ListsMixCurvesAndDistanceFunctions) {
    // Unlike ParseCurveList, an empty list stays empty here; the default charts come from
    // DefaultCharts.
    EXPECT_TRUE(ParseChartList("").empty());
    // The first member tells a distance function (true) from a correlation curve (false), the
    // second is the index within its own group: J is {true, 2} and PCF is {false, 2}.
    EXPECT_EQ(ParseChartList("G, L,J,PCF"),
              (std::vector<ChartChoice>{{true, 0}, {false, 0}, {true, 2}, {false, 2}}));
    EXPECT_TRUE(WantsDistanceFunctions(ParseChartList("L,F")));
    EXPECT_FALSE(WantsDistanceFunctions(ParseChartList("L,MCF")));
    // Case matters here too, and "GFJ" is one unknown name, not three functions.
    for (const char* bad : {"g", "G,", "K", "L,,F", "GFJ"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseChartList(bad), std::invalid_argument);
    }
    try {
        ParseChartList("L,K");
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("unknown curve \"K\""), std::string::npos);
        // The message also lists the names that are accepted, with G, F and J behind the last
        // correlation curve.
        EXPECT_NE(std::string(e.what()).find("MCF3gd, G, F, J)"), std::string::npos) << e.what();
    }

    ResultsData results;
    results.path = "/d/run7.Korvale";
    results.hasCorrelation = true;
    EXPECT_EQ(DefaultCharts(results, false).size(), 8u);
    // Eight curves and three functions make 11. The functions come last, so index 8 is G; the size
    // is asserted first because that entry is read next.
    const std::vector<ChartChoice> all = DefaultCharts(results, true);
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[8], (ChartChoice{true, 0}));
    results.hasCorrelation = false;
    EXPECT_EQ(DefaultCharts(results, true).size(), 3u);
    // Without either the eight curves stay, so that drawing says what is missing.
    EXPECT_EQ(DefaultCharts(results, false).size(), 8u);
}

TEST(ChartSelection, DistanceFunctionsWithoutTheirFile) {
    const ResultsData results = ReadResultsFile(testing::SmallResultsPath());
    const auto d = ReadDistanceFunctions(testing::LimitsGfjPath());
    // The charts come in the order of the list, whichever of the two files they are drawn from.
    const std::vector<CurveChart> charts = MakeCharts(results, d, ParseChartList("PCF,J"));
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].name, "PCF");
    EXPECT_EQ(charts[1].name, "J");
    try {
        // nullopt stands for an absent .GFJ file. It becomes an error only because J is asked for,
        // and the message names the path beside the results file where it was expected.
        MakeCharts(results, std::nullopt, ParseChartList("PCF,J"));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(results.siblingPath(".GFJ") + ": no such file"),
                  std::string::npos)
            << e.what();
    }
    // The same nullopt does no harm when the list holds correlation curves alone.
    EXPECT_EQ(MakeCharts(results, std::nullopt, ParseChartList("PCF")).size(), 1u);
}

}  // namespace
}  // namespace korvale::plot
