/*
 * Exports a small results file as JSON, CSV and TSV and compares the output with values written
 * out here, then does the same in outline for a fresh run. Json parses an export and Column
 * flattens one of its arrays, so most JSON checks pass through both. Tests that need a changed,
 * damaged or neighbouring file write a copy into a TempDir and leave the shared one as it is. The
 * failure tests separate status 1, for files and streams that can't be used, from status 2, for
 * wrong usage.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>

#include "CliFixture.h"
#include "cli/ExportCommand.h"
#include "support/Text.h"

namespace korvale {
namespace {

using korvale::testing::Invoke;
using korvale::testing::TempDir;

const std::string kSmall = std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";

using korvale::testing::Contains;

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a parse error
// the document is null and the result is an empty object, so the caller's checks go on and fail
// one by one.
QJsonObject Json(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// Turns a null into -999 so that whole columns compare with ==, which a NaN would defeat, being
// unequal to itself. A column of null, 0.75, 0.9 gives {-999, 0.75, 0.9}. A column that is absent
// gives an empty vector, and a cell that is neither null nor a number gives 0.
std::vector<double> Column(const QJsonValue& column) {
    std::vector<double> out;
    for (const QJsonValue& v : column.toArray()) out.push_back(v.isNull() ? -999 : v.toDouble());
    return out;
}

TEST(Export, JsonHoldsTheWholeFile) {
    const auto r = Invoke({"export", kSmall, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject o = Json(r.out);
    EXPECT_EQ(o["dataset"].toString(), "small.Int");
    EXPECT_EQ(o["version"].toString(), "1.0.0");
    EXPECT_EQ(o["description"].toString(), "Hand-made example, two crystals");
    // On a const object an absent key reads as undefined, not null, so isNull also demands that
    // the key is there.
    EXPECT_TRUE(o["holes"].isNull());
    EXPECT_TRUE(o["shave_step"].isNull());
    EXPECT_EQ(o["num_simulations"].toInt(), 19);
    const QJsonObject params = o["parameters"].toObject();
    EXPECT_EQ(params.size(), 4);
    // Typed by their settings: booleans and numbers.
    EXPECT_TRUE(params["outputSigmas"].isBool());
    EXPECT_FALSE(params["outputSigmas"].toBool());
    EXPECT_TRUE(params["confidence"].isDouble());
    EXPECT_EQ(params["confidence"].toInt(), 90);
    // No region file beside these results.
    EXPECT_TRUE(o["region"].isNull());

    const QJsonArray single = o["single_scale"].toArray();
    ASSERT_EQ(single.size(), 11);
    const QJsonObject radiusSD = single[2].toObject();
    EXPECT_EQ(radiusSD["label"].toString(), "Std deviation");
    EXPECT_EQ(radiusSD["quantity"].toString(), "radius_sd");
    EXPECT_EQ(radiusSD["value"].toDouble(), 0.025);
    // A statistic without an envelope leaves the envelope keys out; it doesn't set them to null.
    EXPECT_FALSE(radiusSD.contains("env_min"));
    EXPECT_TRUE(single[3].toObject()["value"].isNull());  // NAN
    const QJsonObject extVol = single[4].toObject();
    EXPECT_EQ(extVol["quantity"].toString(), "mean_ext_volume");
    EXPECT_EQ(extVol["env_min"].toDouble(), 0.012);
    EXPECT_EQ(extVol["env_max"].toDouble(), 0.016);
    // This envelope consists of limits, so the mean has no key.
    EXPECT_FALSE(extVol.contains("env_mean"));
    EXPECT_EQ(single[5].toObject()["quantity"].toString(), "ext_volume_sd");
    const QJsonObject minSep = single[6].toObject();
    // The key is present but null: the extreme float values noted here must not come out as
    // numbers.
    EXPECT_TRUE(minSep["env_min"].isNull());  // 3.4028235E+38
    EXPECT_TRUE(minSep["env_max"].isNull());  // 1.1754944E-38
    const QJsonObject quadrat = single[10].toObject();
    EXPECT_TRUE(quadrat["value"].isNull());
    // Compared as a QJsonValue because toBool would also give false for an absent key.
    EXPECT_EQ(quadrat["calculated"], QJsonValue(false));
    EXPECT_EQ(Column(o["deciles"]),
              (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}));

    const QJsonObject cf = o["correlation"].toObject();
    // The distance plus value, Min and Max for eight functions: 1 + 8 * 3 = 25. The CSV test below
    // expects 33 columns, as it also has a theo column for each function.
    EXPECT_EQ(cf.size(), 25);
    EXPECT_EQ(Column(cf["hDistance(cm)"]), (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(Column(cf["PCF Min"]), (std::vector<double>{-999, 0.75, 0.9}));
    EXPECT_EQ(Column(cf["PCFgd"]), (std::vector<double>{0.6, -999, 1.02}));
    EXPECT_EQ(Column(cf["Lgd value"]), (std::vector<double>{-0.015, -999, 0.001}));
    // QJsonObject sorts its keys, so a parsed table has lost the column order; this array carries
    // it.
    const QJsonArray order = o["correlation_columns"].toArray();
    ASSERT_EQ(order.size(), 25);
    EXPECT_EQ(order[1].toString(), "L value");
    EXPECT_EQ(order[24].toString(), "MCF3gd Max");
    EXPECT_EQ(o["correlation_info"].toObject()["envelope"].toString(), "limits");
    EXPECT_EQ(o["correlation_info"].toObject()["crystals_used"].toInt(), 2);

    const QJsonObject xls = o["crystals"].toObject();
    EXPECT_EQ(Column(xls["r"]), (std::vector<double>{0.125, 0.175}));
    EXPECT_EQ(Column(xls["near"]), (std::vector<double>{1, 0}));
    // Without a file of distance functions the member is left out, unlike region, which is present
    // as null.
    EXPECT_FALSE(o.contains("distance_functions"));
}

// The table objects hold their columns in the results file's order, and the
// parameters theirs, so a reader that keeps object order sees the file.
TEST(Export, JsonKeepsTheFilesColumnOrder) {
    const auto r = Invoke({"export", kSmall, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject o = Json(r.out);
    const QJsonArray order = o["correlation_columns"].toArray();
    ASSERT_EQ(order.size(), 25);
    // The colon and brace keep the search from stopping at correlation_columns or
    // correlation_info. The order is looked up in the raw text because parsing would sort the
    // keys.
    const std::size_t table = r.out.find("\"correlation\": {");
    ASSERT_NE(table, std::string::npos);
    std::size_t last = table;
    for (const QJsonValue& heading : order) {
        // Each search starts where the previous heading was found, so a heading out of order is
        // not found at all. The closing quote keeps PCF from matching PCF Min, and the bracket
        // keeps it from matching a mere entry in the list of names.
        const std::size_t at = r.out.find("\"" + heading.toString().toStdString() + "\": [", last);
        ASSERT_NE(at, std::string::npos) << heading.toString().toStdString();
        last = at;
    }
    // The first column must follow the brace at once, after a line break and eight spaces. As this
    // search starts at the top of the text, it also requires the list of names to come after the
    // table.
    EXPECT_EQ(r.out.find("\"hDistance(cm)\""),
              table + std::string("\"correlation\": {").size() + std::string("\n        ").size());
    // Starts the searches below at the parameters, so that the same names earlier in the text
    // can't count.
    const std::size_t params = r.out.find("\"parameters\"");
    EXPECT_LT(r.out.find("\"outputSigmas\"", params), r.out.find("\"numEnvelopeRuns\"", params));
    EXPECT_LT(r.out.find("\"numEnvelopeRuns\"", params), r.out.find("\"confidence\"", params));
    EXPECT_LT(r.out.find("\"confidence\"", params), r.out.find("\"seed\"", params));
}

// The distance functions join the export when their file lies beside the
// results; a damaged one is an error naming it.
TEST(Export, JsonTakesTheDistanceFunctionsBesideTheResults) {
    TempDir dir;
    // The copy gives the results a folder of their own, where small.GFJ can lie under the same
    // stem.
    const std::string results = dir.write("small.Korvale", TempDir::read(kSmall));
    dir.write("small.GFJ",
              "# G, F and J functions\n# 19 simulations\nr\tG\tG lo\tG hi\n0.1\t0.25\tNA\t0.5\n"
              "0.2\t0.75\t0.5\t1\n");
    auto r = Invoke({"export", results, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject gfj = Json(r.out)["distance_functions"].toObject();
    // The heading row is the first line without a # sign, and the rows below it fill the columns.
    // The NA in G lo becomes null, hence -999 in the next check.
    EXPECT_EQ(Column(gfj["r"]), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(Column(gfj["G lo"]), (std::vector<double>{-999, 0.5}));
    EXPECT_EQ(Json(r.out)["distance_functions_columns"].toArray().size(), 4);
    const QJsonArray notes = Json(r.out)["distance_functions_notes"].toArray();
    ASSERT_EQ(notes.size(), 2);
    // The # lines become notes in file order, without the sign and the space after it.
    EXPECT_EQ(notes[1].toString(), "19 simulations");

    dir.write("small.GFJ", "r\tG\n0.1\t0.25\n0.2\tlots\n");
    r = Invoke({"export", results, "--format", "json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, dir.file("small.GFJ") + ": line 3: column \"G\" is not a number"))
        << r.err;
    // The error must be found before any output is written, or a reader of the pipe would get half
    // a document.
    EXPECT_TRUE(r.out.empty());
}

TEST(Export, CsvAndTsvHoldTheCorrelationTable) {
    // A heading row and three rows of 33 cells. Missing values are NA, and the theo cells are a
    // bare 0 for L and Lgd and a bare 1 for the other functions.
    std::string expected =
        "hDistance(cm),L value,L Min,L Max,L theo,Lgd value,Lgd Min,Lgd Max,Lgd theo,PCF,PCF "
        "Min,PCF Max,PCF theo,"
        "PCFgd,PCFgd Min,PCFgd Max,PCFgd theo,MCF,MCF Min,MCF Max,MCF theo,MCF3,MCF3 Min,MCF3 "
        "Max,MCF3 theo,"
        "MCFgd,MCFgd Min,MCFgd Max,MCFgd theo,MCF3gd,MCF3gd Min,MCF3gd Max,MCF3gd theo\n"
        "1.0000000E-01,-1.0000000E-02,-2.0000000E-02,2.0000000E-02,0,-1.5000000E-02,-3.0000000E-02,"
        "3.0000000E-02,0,"
        "5.0000000E-01,NA,1.5000000E+00,1,6.0000000E-01,2.0000000E-01,1.6000000E+00,1,"
        "9.0000000E-01,4.0000000E-01,1.4000000E+00,1,1.1000000E+00,8.0000000E-01,1.2000000E+00,1,"
        "9.5000000E-01,5.0000000E-01,1.5000000E+00,1,1.0500000E+00,9.0000000E-01,1.1000000E+00,1\n"
        "2.0000000E-01,5.0000000E-03,-1.0000000E-02,1.0000000E-02,0,NA,NA,NA,0,"
        "1.2500000E+00,7.5000000E-01,1.2500000E+00,1,NA,7.0000000E-01,1.3000000E+00,1,"
        "1.0000000E+00,8.0000000E-01,1.2000000E+00,1,1.0000000E+00,9.0000000E-01,1.1000000E+00,1,"
        "1.0000000E+00,7.0000000E-01,1.3000000E+00,1,1.0000000E+00,9.5000000E-01,1.0500000E+00,1\n"
        "3.0000000E-01,0.0000000E+00,-5.0000000E-03,5.0000000E-03,0,1.0000000E-03,-2.0000000E-02,2."
        "0000000E-02,0,"
        "1.0000000E+00,9.0000000E-01,1.1000000E+00,1,1.0200000E+00,8.5000000E-01,1.1500000E+00,1,"
        "1.0000000E+00,9.0000000E-01,1.1000000E+00,1,1.0000000E+00,9.5000000E-01,1.0500000E+00,1,"
        "1.0100000E+00,8.0000000E-01,1.2000000E+00,1,1.0000000E+00,9.7000000E-01,1.0300000E+00,1\n";
    auto csv = Invoke({"export", kSmall, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, expected);

    std::string tsv = expected;
    // Swapping the commas for tabs gives the whole TSV, as no heading or number contains a comma.
    std::replace(tsv.begin(), tsv.end(), ',', '\t');
    auto t = Invoke({"export", kSmall, "--format", "tsv"});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.out, tsv);
}

// An infinite value (an edge correction of zero) is a number to R and
// pandas, and null in JSON, which has no infinity.
TEST(Export, InfiniteValues) {
    TempDir dir;
    std::string text = TempDir::read(kSmall);
    // Finds the third row by its distance; the + 1 steps over the line break to the row's first
    // character.
    const std::size_t row = text.find("\n3.0000000E-01\t") + 1;
    // 13 is the length of 1.0000000E+00. The first such text in the row is the PCF value, and the
    // first 0.0000000E+00 is the L value. Both edits lie behind the start of the row, so the
    // offset stays valid for the second one.
    text.replace(text.find("1.0000000E+00", row), 13, "INF");
    text.replace(text.find("0.0000000E+00", row), 13, "-INF");
    const std::string path = dir.write("inf.Korvale", text);
    const auto csv = Invoke({"export", path, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The file's -INF must come out as -Inf. In the next check, the 0 before Inf is the theo cell
    // of Lgd and the number after it is PCF Min, which places Inf in the PCF column.
    EXPECT_TRUE(Contains(csv.out, "\n3.0000000E-01,-Inf,")) << csv.out;
    EXPECT_TRUE(Contains(csv.out, ",0,Inf,9.0000000E-01,")) << csv.out;
    const auto json = Invoke({"export", path, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Column(Json(json.out)["correlation"].toObject()["L value"]),
              (std::vector<double>{-0.01, 0.005, -999}));
}

TEST(Export, OutFileAppearsWholeOrNotAtAll) {
    TempDir dir;
    const std::string out = dir.file("table.csv");
    auto r = Invoke({"export", kSmall, "--format", "csv", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --out the table goes to the file alone; the next check wants it identical to what the
    // command prints without the option.
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(TempDir::read(out), Invoke({"export", kSmall, "--format", "csv"}).out);

    // A damaged results file leaves the previous export alone.
    const std::string bad = dir.write("bad.Korvale", TempDir::read(kSmall).substr(0, 900));
    // Puts known text at the output path, so that any write by the failing export would show.
    dir.write("table.csv", "previous");
    r = Invoke({"export", bad, "--format", "csv", "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, bad + ": line ")) << r.err;
    EXPECT_EQ(TempDir::read(out), "previous");

    // An output folder that does not exist.
    r = Invoke({"export", kSmall, "--format", "json", "--out", dir.file("no/such/folder.json")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, dir.file("no/such/folder.json") + ": cannot be written")) << r.err;
    // Just bad.Korvale and table.csv may remain. A leftover temporary file or a newly made folder
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    // Never over the results file itself.
    r = Invoke({"export", out, "--format", "csv", "--out", out});
    // Naming the input as the output is a usage error, hence 2 where the failures above gave 1.
    EXPECT_EQ(r.status, 2);
}

// A standard output that cannot take the export is an error, not success.
TEST(Export, UnwritableStandardOutput) {
    std::istringstream in;
    std::ostringstream out, err;
    // With badbit set every write to the stream fails. ExportResults is called directly so that
    // the test can hand it this stream.
    out.setstate(std::ios::badbit);
    Terminal terminal{in, out, err, false, false, 80};
    EXPECT_EQ(ExportResults({kSmall, "csv", ""}, terminal), 1);
    EXPECT_TRUE(Contains(err.str(), "standard output cannot be written")) << err.str();
}

// What a real run writes is read back whole: its settings as the store
// prints them, its envelopes and its crystals, in both envelope modes.
class ExportOfARun : public korvale::testing::CliTest {};

TEST_F(ExportOfARun, ExportAndPlotTheReportsOfARun) {
    // Each pass sets outputSigmas to one of the two modes, which the correlation_info check below
    // sees as limits or mean_sd.
    for (const char* sigmas : {"NO", "YES"}) {
        SCOPED_TRACE(sigmas);
        // A new folder for each pass, so that the second can't read reports left by the first.
        TempDir dir;
        const std::string dataset = dir.write(
            "granite.Int", TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
        auto r =
            Invoke({"run", "--quiet", "--set", "numEnvelopeRuns=3", "--set", "outputCrystals=YES",
                    "--set", std::string("outputSigmas=") + sigmas, dataset});
        ASSERT_EQ(r.status, 0) << r.err;
        r = Invoke({"export", dir.file("granite.Korvale"), "--format", "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const QJsonObject o = Json(r.out);
        EXPECT_EQ(o["dataset"].toString(), "granite.Int");
        // The run's report lists all 63 settings, as many as the settings command shows, not just
        // the two set here or the four in the small file.
        EXPECT_EQ(o["parameters"].toObject().size(), 63);
        EXPECT_EQ(o["num_simulations"].toInt(), 3);
        // The std::string is needed: == on two char pointers would compare addresses, not text.
        EXPECT_EQ(o["correlation_info"].toObject()["envelope"].toString(),
                  std::string(sigmas) == "YES" ? "mean_sd" : "limits");
        EXPECT_EQ(o["crystals"].toObject()["n"].toArray().size(), 400);
        const auto csv = Invoke({"export", dir.file("granite.Korvale"), "--format", "csv"});
        ASSERT_EQ(csv.status, 0) << csv.err;
        // A comma right before a line break would be an empty last cell, where a missing value
        // should read NA.
        EXPECT_FALSE(Contains(csv.out, ",\n"));
        r = Invoke({"plot", dir.file("granite.Korvale"), "--out", dir.file("granite.svg")});
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST(Export, ErrorsAndUsage) {
    TempDir dir;
    const std::string integrate =
        dir.write("d.Korvale", "title\nMeasured\nNumber of crystals:\t1\n");
    std::string small = TempDir::read(kSmall);
    // Keeps the text before the correlation heading and drops all that follows, the crystals table
    // too. That is why the JSON at the end of this test has no crystals member.
    const std::string noCF = dir.write(
        "nocf.Korvale", small.substr(0, small.find("\n============ Begin Correlation Functions")));
    struct Case {
        std::vector<std::string> args;
        // 1 where the results can't be read or lack the table asked for, 2 where the arguments are
        // wrong.
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"export", integrate, "--format", "json"},
         1,
         integrate + ": line 2: expected \"Korvale v\""},
        {{"export", dir.file("none.Korvale"), "--format", "json"},
         1,
         "none.Korvale: cannot be opened"},
        {{"export", noCF, "--format", "csv"}, 1, "has no correlation functions"},
        {{"export", kSmall}, 2, "--format"},
        {{"export", kSmall, "--format", "xml"}, 2, "xml"},
        {{"export", "--format", "csv"}, 2, "RESULTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const auto r = Invoke(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    }
    // JSON still works without correlation functions.
    const auto r = Invoke({"export", noCF, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A missing correlation table is a null member, so JSON succeeds where CSV, which has nothing
    // else to write, fails with status 1.
    EXPECT_TRUE(Json(r.out)["correlation"].isNull());
    EXPECT_FALSE(Json(r.out).contains("crystals"));
}

}  // namespace
}  // namespace korvale
