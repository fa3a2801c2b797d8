/*
 * Runs the summary command through Invoke and checks its exit status, its error text and the table
 * it writes. The first test needs a results file with no global tests beside it, which one shared
 * run of the granite example supplies. The refusal test makes do with a small bundled file and a
 * broken one. The last test analyses the example itself, twice, because it compares p-values with
 * the global tests file of the same run and then swaps in that of another.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliFixture.h"

namespace korvale {
namespace {

using korvale::testing::Invoke;
using korvale::testing::TempDir;

// Also passed as the output path in the refusal test, where the command has to turn it down to
// keep this input from being overwritten.
const std::string kSmall = std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";

// The results of the bundled granite example, analysed once in a folder of
// their own (nine envelope simulations), without the global tests the run
// writes beside them.
const std::string& PrismResults() {
    // Both statics live until the program ends, so the folder outlasts the first call and the
    // returned reference stays valid. The folder comes first because the initialiser of the path
    // writes into it.
    static TempDir dir;
    static const std::string path = [] {
        const std::string dataset =
            dir.write("granite_prism.Int",
                      TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
        korvale::testing::ClearUserStore();
        const auto r = Invoke({"run", "--quiet", "--set", "numEnvelopeRuns=9", dataset});
        // ASSERT_EQ returns without a value and so cannot stand in a lambda that returns a string.
        // A failed run is recorded here and the path is returned all the same.
        EXPECT_EQ(r.status, 0) << r.err;
        // With this file gone the p-values have no source, which is what the null L_erl_p and the
        // note in the JSON checks rest on.
        std::filesystem::remove(dir.file("granite_prism.GlobalTests"));
        return dir.file("granite_prism.Korvale");
    }();
    return path;
}

// Binary mode keeps the line ends as written, so newlines can be counted exactly. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Summary, WritesEachFormatFromItsExtension) {
    TempDir dir;
    // The capitals in the last name show that the extension is matched whatever its case, and its
    // first letter sends it to the JSON branch below.
    for (const char* name : {"t.csv", "t.tsv", "T.JSON"}) {
        const std::string out = (dir.path() / name).string();
        const auto r = Invoke({"summary", PrismResults(), kSmall, "--out", out});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = ReadAll(out);
        const std::string heading = bytes.substr(0, bytes.find('\n'));
        if (name[0] == 't') {
            // Index 2 is the first letter after the dot: 'c' in t.csv, 't' in t.tsv.
            const char sep = name[2] == 'c' ? ',' : '\t';
            EXPECT_EQ(heading.rfind(std::string("dataset") + sep + "results" + sep, 0), 0u)
                << heading;
            // One heading and two rows, each ended by a newline, the last one too.
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
        } else {
            QJsonParseError error{};
            const QJsonDocument doc =
                QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
            const QJsonArray rows = doc.array();
            ASSERT_EQ(rows.size(), 2);
            const QJsonObject prism = rows[0].toObject();
            EXPECT_EQ(prism["dataset"].toString(), "granite_prism.Int");
            EXPECT_EQ(prism["crystals_used"].toInt(), 400);
            EXPECT_DOUBLE_EQ(prism["volume"].toDouble(), 7.7500410);
            EXPECT_EQ(prism["ordering_index_verdict"].toString(), "above");
            // On a const object a missing key reads as undefined, not null, so this also proves
            // that the column is present.
            EXPECT_TRUE(prism["L_erl_p"].isNull());
            EXPECT_EQ(prism["global_tests_note"].toString(),
                      "no granite_prism.GlobalTests beside the results file");
            EXPECT_TRUE(rows[1].toObject()["volume"].isNull());
        }
    }
}

TEST(Summary, RefusesBadRequestsWithoutWritingAnything) {
    TempDir dir;
    const std::string out = (dir.path() / "t.csv").string();
    const std::string broken = (dir.path() / "broken.Korvale").string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the command reads it.
    std::ofstream(broken) << "broken.Int\nnot a results file\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 marks a request that is wrong in itself: a bad extension, an output that is also an
    // input, no --out. Status 1 marks an input that cannot be read. In those two cases the good
    // file comes first, so a table written row by row would leave a file behind.
    const std::vector<Case> cases = {
        {{"summary", kSmall, "--out", (dir.path() / "t.xlsx").string()}, 2, "must end in .csv"},
        {{"summary", kSmall, "--out", kSmall}, 2, "names the results file"},
        {{"summary", kSmall, broken, "--out", out}, 1, "broken.Korvale"},
        {{"summary", kSmall, (dir.path() / "absent.Korvale").string(), "--out", out},
         1,
         "absent.Korvale"},
        {{"summary", kSmall}, 2, "--out"},
    };
    for (const Case& c : cases) {
        const auto r = Invoke(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Only broken.Korvale may remain. The count also catches t.xlsx or a leftover under another
    // name, which the check on t.csv would miss.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// The p-value column of a curve's test in a .GlobalTests file, read here
// from its tab-separated rows.
double PValueInFile(const std::string& text, const std::string& curve, const std::string& test) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(curve + "\t" + test + "\t", 0) == 0) {
            std::istringstream fields(line);
            std::string f;
            // Each pass overwrites f, so after four passes it holds the fourth field.
            for (int i = 0; i < 4; ++i) std::getline(fields, f, '\t');
            return std::stod(f);
        }
    return -1;
}

TEST(Summary, PValuesComeFromTheGlobalTestsOfTheSameRun) {
    TempDir dir, other;
    auto analyse = [](TempDir& d, const char* runs) {
        const std::string dataset =
            d.write("granite_prism.Int",
                    TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
        korvale::testing::ClearUserStore();
        const auto r =
            Invoke({"run", "--quiet", "--set", std::string("numEnvelopeRuns=") + runs, dataset});
        EXPECT_EQ(r.status, 0) << r.err;
        return d.file("granite_prism.Korvale");
    };
    const std::string results = analyse(dir, "9");
    const std::string out = dir.file("t.json");
    auto row = [&] {
        const auto r = Invoke({"summary", results, "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadAll(out)))
            .array()[0]
            .toObject();
    };
    // Read now, because the copy further down replaces this file.
    const std::string tests = TempDir::read(dir.file("granite_prism.GlobalTests"));
    QJsonObject o = row();
    for (const char* curve : {"L", "PCF", "MCF3gd"}) {
        SCOPED_TRACE(curve);
        EXPECT_DOUBLE_EQ(o[QString(curve) + "_erl_p"].toDouble(-1),
                         PValueInFile(tests, curve, "ERL"));
        EXPECT_DOUBLE_EQ(o[QString(curve) + "_dclf_p"].toDouble(-1),
                         PValueInFile(tests, curve, "DCLF"));
    }
    EXPECT_TRUE(o["global_tests_note"].isNull());

    // Global tests of another run beside the results are left out, with the reason.
    analyse(other, "4");
    // Both files have the same name but come from runs of 9 and 4 simulations, so the name alone
    // cannot tell them apart. Without overwrite_existing the copy would throw, as the first run
    // left its own file here.
    std::filesystem::copy_file(other.file("granite_prism.GlobalTests"),
                               dir.file("granite_prism.GlobalTests"),
                               std::filesystem::copy_options::overwrite_existing);
    o = row();
    EXPECT_TRUE(o["L_erl_p"].isNull());
    EXPECT_TRUE(
        o["global_tests_note"].toString().startsWith("granite_prism.GlobalTests is left out"))
        << o["global_tests_note"].toString().toStdString();
}

}  // namespace
}  // namespace korvale
