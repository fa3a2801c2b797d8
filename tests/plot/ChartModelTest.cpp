/*
 * Checks the way from a results file to a drawable chart: the text is parsed into ResultsData, and
 * MakeCurveChart picks one curve by its index and builds its runs, band, labels and ranges.
 * Missing values split runs and bands instead of being drawn. The tests start from one small file
 * and get their variants by editing its text before parsing or its numbers after. The parsing of
 * curve lists and the shortening of long names in titles are checked on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "io/ResultsReader.h"
#include "plot/ChartModel.h"
#include "plot/PlotTestSupport.h"
#include "support/TempDir.h"

namespace korvale::plot {
namespace {

using korvale::testing::ExpectSeriesOf;
using korvale::testing::Flatten;
using korvale::testing::SmallResultsPath;
using korvale::testing::TempDir;

TEST(ChartModel, SeriesAndBandAreTheFilesColumns) {
    const ResultsData d = ReadResultsFile(SmallResultsPath());
    const CorrelationSection& cf = d.correlation;
    for (std::size_t c = 0; c < kResultsCurveCount; ++c) {
        SCOPED_TRACE(kResultsCurveNames[c]);
        const CurveChart chart = MakeCurveChart(d, c);
        EXPECT_EQ(chart.name, kResultsCurveNames[c]);
        ExpectSeriesOf(chart.observed, cf.distances(), cf.values(c));
        EXPECT_EQ(chart.envelope, EnvelopeKind::Limits);
        EXPECT_TRUE(chart.envelopeMean.empty());
        // Band rows: those where both limits are present.
        std::vector<double> x, lo, hi;
        for (std::size_t i = 0; i < cf.distances().size(); ++i)
            if (std::isfinite(cf.firstEnvelope(c)[i]) && std::isfinite(cf.secondEnvelope(c)[i])) {
                x.push_back(cf.distances()[i]);
                lo.push_back(cf.firstEnvelope(c)[i]);
                hi.push_back(cf.secondEnvelope(c)[i]);
            }
        // The chart cuts its band into segments at missing rows. Joined end to end they must give
        // back the complete rows in file order; where the cuts fall is checked in the next test.
        std::vector<double> gx, glo, ghi;
        for (const BandSegment& s : chart.band) {
            gx.insert(gx.end(), s.x.begin(), s.x.end());
            glo.insert(glo.end(), s.lower.begin(), s.lower.end());
            ghi.insert(ghi.end(), s.upper.begin(), s.upper.end());
        }
        // Exact comparison works because the filter above lets no NaN through; a NaN is unequal
        // even to itself and would fail here.
        EXPECT_EQ(gx, x);
        EXPECT_EQ(glo, lo);
        EXPECT_EQ(ghi, hi);
        // Curves 0 and 1, L and Lgd, are compared with 0; the curves from PCF on with 1.
        EXPECT_EQ(chart.reference, c < 2 ? 0.0 : 1.0);
        // Everything drawn lies inside the ranges.
        for (const ChartPoint& p : Flatten(chart.observed)) {
            EXPECT_GE(p.y, chart.yMin);
            EXPECT_LE(p.y, chart.yMax);
            EXPECT_LE(p.x, chart.xMax);
        }
        for (double v : lo) EXPECT_GE(v, chart.yMin);
        for (double v : hi) EXPECT_LE(v, chart.yMax);
        // The reference line need not lie among the values, so the range has to take it in as
        // well.
        EXPECT_LE(chart.yMin, chart.reference);
        EXPECT_GE(chart.yMax, chart.reference);
    }
}

TEST(ChartModel, GapsTitlesAndUnits) {
    const ResultsData d = ReadResultsFile(SmallResultsPath());
    const CurveChart lgd = MakeCurveChart(d, 1);
    // Row 2 of Lgd is NAN: two runs of one point each, and no band there.
    ASSERT_EQ(lgd.observed.size(), 2u);
    EXPECT_EQ(lgd.observed[0][0].x, 0.1);
    EXPECT_EQ(lgd.observed[1][0].x, 0.3);
    ASSERT_EQ(lgd.band.size(), 2u);
    EXPECT_EQ(lgd.title, "small.Int: Lgd (19 simulations)");
    EXPECT_EQ(lgd.xTitle, "h (cm)");
    EXPECT_EQ(lgd.yTitle, "Lgd(h) (cm)");
    EXPECT_EQ(lgd.bandLabel, "90% envelope");
    EXPECT_EQ(lgd.referenceLabel, "Poisson (0)");
    const CurveChart pcf = MakeCurveChart(d, 2);
    // Without a unit the title ends after "(h)", with no empty parentheses.
    EXPECT_EQ(pcf.yTitle, "PCF(h)");
    // PCF's lower limit is missing at the first distance: the band starts later.
    ASSERT_EQ(pcf.band.size(), 1u);
    EXPECT_EQ(pcf.band[0].x, (std::vector<double>{0.2, 0.3}));
    EXPECT_EQ(pcf.referenceLabel, "Poisson (1)");
}

std::string SmallText() { return TempDir::read(SmallResultsPath()); }

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every position and
// the loop would not end.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

TEST(ChartModel, MeanAndSDBandAndEnvelopeMean) {
    std::string text = SmallText();
    // Only the heading row and the flag change, so the numbers written as minimum and maximum are
    // now read as mean and SD. Cutting the heading out first keeps the replacements away from the
    // rest of the text.
    const std::size_t from = text.find("hDistance"), to = text.find('\n', from);
    std::string heading = text.substr(from, to - from);
    Replace(heading, " Min", " Mean");
    Replace(heading, " Max", " SD");
    text.replace(from, to - from, heading);
    Replace(text, "outputSigmas: NO", "outputSigmas: YES");
    // The shave step in the title below comes from this path, while the dataset name comes from
    // the text.
    const ResultsData d = ParseResults(text, "/data/small_shave_2.Korvale");
    const CurveChart mcf = MakeCurveChart(d, 4);
    EXPECT_EQ(mcf.envelope, EnvelopeKind::MeanSD);
    EXPECT_EQ(mcf.bandLabel, "envelope mean \u00b1 SD");
    EXPECT_EQ(mcf.title, "small.Int, shave step 2: MCF (19 simulations)");
    // Mean 0.4, 0.8, 0.9 and SD 1.4, 1.2, 1.1 in the file.
    ASSERT_EQ(mcf.band.size(), 1u);
    // The first row's band runs from 0.4 - 1.4 = -1 to 0.4 + 1.4 = 1.8. The bounds are calculated,
    // not typed, because the comparison is exact and 0.9 - 1.1 in doubles is not the same number
    // as -0.2.
    const std::vector<double> mean = {0.4, 0.8, 0.9}, sd = {1.4, 1.2, 1.1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mcf.band[0].lower[i], mean[i] - sd[i]);
        EXPECT_EQ(mcf.band[0].upper[i], mean[i] + sd[i]);
    }
    ASSERT_EQ(mcf.envelopeMean.size(), 1u);
    ASSERT_EQ(mcf.envelopeMean[0].size(), 3u);
    EXPECT_EQ(mcf.envelopeMean[0][1].y, 0.8);
}

TEST(ChartModel, NoEnvelopeNoBand) {
    std::string text = SmallText();
    // Empty every envelope cell, as a run without simulations writes them.
    std::string out;
    std::size_t start = 0;
    // True between the heading row and the next line that starts with "====", which are the only
    // lines to be edited.
    bool inRows = false;
    for (;;) {
        std::size_t lf = text.find('\n', start);
        // On the last line there is no line feed, and substr takes npos as a length that reaches
        // to the end.
        std::string line = text.substr(start, lf == std::string::npos ? lf : lf - start);
        if (inRows && line.rfind("====", 0) == 0) inRows = false;
        if (inRows) {
            std::string row;
            std::size_t f = 0, s = 0;
            // A field counts only when a tab ends it; text after the last tab is not copied.
            for (;;) {
                std::size_t tab = line.find('\t', s);
                if (tab == std::string::npos) break;
                // Field 0 is the distance, followed by triples of a curve's value and its two
                // envelope cells. Fields 1, 4 and 7 give (f - 1) % 3 == 0 and are kept; 2, 3, 5
                // and 6 are emptied, but their tabs stay so that the columns do not shift.
                const bool env = f > 0 && (f - 1) % 3 != 0;
                row += (env ? std::string() : line.substr(s, tab - s)) + "\t";
                s = tab + 1;
                ++f;
            }
            line = row;
        }
        // Set only after the row edit above, so the heading row itself passes through unchanged.
        if (line.rfind("hDistance", 0) == 0) inRows = true;
        out += line + (lf == std::string::npos ? "" : "\n");
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    Replace(out, "numEnvelopeRuns: 19", "numEnvelopeRuns: 0");
    const ResultsData d = ParseResults(out, "nosim.Korvale");
    ASSERT_EQ(d.correlation.envelope, EnvelopeKind::None);
    const CurveChart l = MakeCurveChart(d, 0);
    EXPECT_TRUE(l.band.empty());
    EXPECT_TRUE(l.bandLabel.empty());
    EXPECT_EQ(l.title, "small.Int: L (no simulations)");
    EXPECT_EQ(Flatten(l.observed).size(), 3u);
}

// A curve with no value at all still gets a drawable chart: the reference
// line in finite ranges.
TEST(ChartModel, CurveWithoutValues) {
    ResultsData d = ReadResultsFile(SmallResultsPath());
    // Columns 1 to 3 are L's value and its two limits. Column 0 holds the distances and stays, so
    // the chart still has an x range.
    for (std::size_t k = 1; k <= 3; ++k)
        for (double& v : d.correlation.table.columns[k]) v = std::nan("");
    const CurveChart l = MakeCurveChart(d, 0);
    EXPECT_TRUE(l.observed.empty());
    EXPECT_TRUE(l.band.empty());
    EXPECT_LT(l.yMin, 0.0);
    EXPECT_GT(l.yMax, 0.0);
    EXPECT_TRUE(std::isfinite(l.xMin) && std::isfinite(l.xMax) && l.xMin < l.xMax);
}

TEST(ChartModel, WithoutCorrelationFunctions) {
    std::string text = SmallText();
    // Cuts the text just before the correlation section. The marker has to be in the file:
    // resizing to npos would throw std::length_error.
    text.resize(text.find("\n============ Begin Correlation"));
    const ResultsData d = ParseResults(text, "/data/plain.Korvale");
    try {
        MakeCurveChart(d, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/data/plain.Korvale: has no correlation functions"),
                  std::string::npos);
    }
}

// An empty list means all eight curves. Spaces after a comma are skipped, order and repeats are
// kept, case matters, and an empty name between or after commas is an error.
TEST(ChartModel, CurveLists) {
    EXPECT_EQ(ParseCurveList("").size(), 8u);
    EXPECT_EQ(ParseCurveList("L, PCF,MCF3gd"), (std::vector<std::size_t>{0, 2, 7}));
    EXPECT_EQ(ParseCurveList("MCF,MCF"), (std::vector<std::size_t>{4, 4}));
    for (const char* bad : {"XX", "L,", "pcf", "L,,PCF"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseCurveList(bad), std::invalid_argument);
    }
    try {
        ParseCurveList("L,Kfun");
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"Kfun\""), std::string::npos);
    }
}

}  // namespace
}  // namespace korvale::plot

namespace korvale::plot {
namespace {

// Names up to the limit are shown whole; longer ones keep their beginning
// and their end around an ellipsis, never cutting a UTF-8 character.
TEST(ChartModel, LongDatasetNamesAreShortenedForTitles) {
    const std::string limit(kShownNameBytes, 'a');
    // The head may take 80 bytes, but 79 x's leave room for only the first byte of the "é", so it
    // ends at 79. The last 40 bytes are 35 z's, ".Int" and the second byte of the other "é", so
    // the tail starts one byte earlier and has 41.
    const std::string accented = std::string(79, 'x') + "\xC3\xA9" + std::string(200, 'y') +
                                 "\xC3\xA9" + std::string(35, 'z') + ".Int";
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"run7.Int", "run7.Int"},
        {limit, limit},
        {std::string(51000, 'N') + ".Int",
         std::string(80, 'N') + "\xE2\x80\xA6" + std::string(36, 'N') + ".Int"},
        // Both cuts fall inside an "é": the head ends before it, the tail
        // begins with it.
        {accented,
         std::string(79, 'x') + "\xE2\x80\xA6" + "\xC3\xA9" + std::string(35, 'z') + ".Int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        EXPECT_EQ(ShownDatasetName(c.name), c.shown);
        // A shave step of -1 adds nothing to the title.
        EXPECT_EQ(ChartTitle(c.name, -1, "L", 0), c.shown + ": L (no simulations)");
    }
}

}  // namespace
}  // namespace korvale::plot
