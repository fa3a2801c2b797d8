// Every run states the region it analysed (on the terminal, in the run log,
// in NAME.Region and in the JSON export), and warns when the region will
// mislead: a fitted primitive the crystals fill only in part, crystals
// outside the stated bounds.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "CliFixture.h"

namespace korvale {
namespace {

using korvale::testing::CliTest;
using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::TempDir;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Example(const std::string& name) {
    return TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/" + name + ".Int");
}

// The granite example with its first `moved` crystals pushed 2.5 cm along x,
// past the stated 2 cm box.
std::string GraniteWithCrystalsOutside(int moved) {
    std::istringstream in(Example("granite_prism"));
    std::string out, line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (n > 5 && n <= 5 + moved) {
            // `a` and `b` are the tabs on either side of the x field. An x of 0.5 becomes
            // "3.000000", and the rest of the line is kept as it was. The push is longer than the
            // box is wide, so a crystal inside it ends up outside wherever it started.
            const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
            line = line.substr(0, a + 1) +
                   std::to_string(std::stod(line.substr(a + 1, b - a - 1)) + 2.5) + line.substr(b);
        }
        out += line + "\n";
    }
    return out;
}

// Fixture that analyses a dataset given as text and keeps dataset, log and reports together in
// `dir`. The folder lasts for the whole test, so a later step can read or export what an earlier
// Run left, and runs are kept apart only by their `name`.
class RegionStatement : public CliTest {
  protected:
    TempDir dir;
    // Writes `text` as NAME.Int and runs on it. The log goes to `dir` as well, where the tests
    // read it back. Each entry of `sets` is a whole KEY=VALUE and gets a --set of its own.
    Invocation Run(const std::string& name, const std::string& text,
                   std::vector<std::string> sets = {}) {
        const std::string dataset = dir.write(name + ".Int", text);
        std::vector<std::string> args = {"run",         "--set",      "numEnvelopeRuns=0",
                                         "--set",       "MCReps=200", "--set",
                                         "verbose=YES", "--log-dir",  dir.path().string()};
        for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
        args.push_back(dataset);
        return Invoke(args);
    }
};

TEST_F(RegionStatement, EachCombinationIsStatedAndTheMisleadingOnesWarn) {
    // The same sampleShape=0 gives two different regions: basalt_hull states no bounds and gets
    // its convex hull, while granite_prism states a 2 cm box and gets that box. The 48 % is 3.350
    // / 7.001, the hull's share of the fitted prism.
    struct Case {
        const char* name;
        std::string dataset;
        std::vector<std::string> sets;
        std::string stated;   // after "Region analysed, NAME: "
        std::string warning;  // part of the one warning, empty for none
    } cases[] = {
        {"granite_prism",
         Example("granite_prism"),
         {},
         "rectangular prism 1.980 x 1.973 x 1.984 cm (volume 7.750 cm³), fitted around the crystal "
         "centres (sampleShape=1, exscribedPrimitive=YES); the stated bounds are not used",
         ""},
        {"basalt_hull",
         Example("basalt_hull"),
         {},
         "rectangular prism 2.413 x 1.894 x 1.532 cm (volume 7.001 cm³), fitted around the crystal "
         "centres (sampleShape=1, exscribedPrimitive=YES)",
         "the convex hull of the crystal centres (3.350 cm³) fills only 48 % of the fitted "
         "rectangular prism (7.001 cm³): the empty space around the crystals reads as clustering. "
         "--set sampleShape=0 analyses the convex hull instead."},
        {"basalt_as_hull", Example("basalt_hull"), {"sampleShape=0"}, "convex hull ", ""},
        {"granite_stated",
         Example("granite_prism"),
         {"sampleShape=0"},
         "rectangular prism 2.000 x 2.000 x 2.000 cm (volume 8.000 cm³), the stated bounds "
         "(sampleShape=0)",
         ""},
        {"granite_outside",
         GraniteWithCrystalsOutside(3),
         {},
         "rectangular prism ",
         "3 of the 400 crystals lie outside the stated bounds (rectangular prism 8.000 cm³); they "
         "are kept, and the fitted rectangular prism"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Invocation run = Run(c.name, c.dataset, c.sets);
        // A warning does not make the run fail: the cases that warn must end with status 0 as
        // well.
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string line = std::string("Region analysed, ") + c.name + ": " + c.stated;
        EXPECT_TRUE(Contains(run.out, line)) << run.out;
        // The log is named after the whole dataset file name, extension included. Its statement
        // leaves out the dataset's name, which the terminal line carries.
        const std::string log = TempDir::read(dir.file(std::string(c.name) + ".Int_Log.txt"));
        EXPECT_TRUE(Contains(log, "Region analysed: " + c.stated)) << log.substr(0, 2000);
        if (c.warning.empty()) {
            // Any warning at all fails a case that expects none, not just one about the region.
            EXPECT_FALSE(Contains(run.err, "Warning")) << run.err;
        } else {
            EXPECT_TRUE(Contains(run.err, std::string("Warning, ") + c.name + ": " + c.warning))
                << run.err;
            EXPECT_TRUE(Contains(log, "Warning: " + c.warning));
        }
    }
    // The hull statement names its facets and the settings that chose it.
    const Invocation hull = Run("basalt_as_hull", Example("basalt_hull"), {"sampleShape=0"});
    // The table above only asks for "convex hull " at the start of the statement; the rest of its
    // wording is checked here.
    EXPECT_TRUE(Contains(hull.out, " facets within ")) << hull.out;
    EXPECT_TRUE(Contains(hull.out,
                         "the convex hull of the crystal centres (sampleShape=0, no stated "
                         "bounds)"))
        << hull.out;
}

// The bundled segmentation examples: the label image and the scikit-image table of the same
// image give the same crystals, and a run on the image warns with a fill just under the limit
// shown as such, in volumes small enough to need their significant digits.
TEST_F(RegionStatement, TheSegmentationExamplesAgreeAndANearLimitFillKeepsItsDecimal) {
    const std::string examples = KORVALE_EXAMPLES_DIR;
    // Both files are copied because the run on the image writes its grains.Int beside it, and that
    // file is read below.
    const std::string image =
        dir.write("grains.tif", TempDir::read(examples + "/segmentation/grains.tif"));
    const std::string table = dir.write(
        "grains_regionprops.csv", TempDir::read(examples + "/segmentation/grains_regionprops.csv"));
    // The table gets its voxel size on the command line and the image run gets none, so equal
    // crystals below also mean that both arrived at the same scale.
    const Invocation fromTable = Invoke(
        {"import", table, "--voxel-size", "25", "--unit", "um", "--out", dir.file("table.Int")});
    ASSERT_EQ(fromTable.status, 0) << fromTable.err;
    const Invocation run =
        Invoke({"run", "--set", "numEnvelopeRuns=0", "--set", "MCReps=200", image});
    ASSERT_EQ(run.status, 0) << run.err;
    // The printed volumes would give 0.00640 / 0.00803 = 79.7 %, so the 79.6 % has to come from
    // the unrounded ones.
    EXPECT_TRUE(Contains(run.err,
                         "Warning, grains: the convex hull of the crystal centres "
                         "(0.00640 cm³) fills only 79.6 % of the fitted rectangular "
                         "prism (0.00803 cm³)"))
        << run.err;

    // Crystal lines (number, centre, radius) of both imports.
    auto crystals = [](const std::string& path) {
        std::istringstream in(TempDir::read(path));
        std::vector<std::string> lines;
        // Lines that begin with a digit are taken as crystals, which passes over the headings. The
        // inner rfind finds the last tab and the outer one the tab before it, so the last two
        // fields are dropped: "1, x, y, z, r, 0, 7" keeps "1, x, y, z, r". The cast is needed
        // because isdigit is undefined for negative char values.
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
                lines.push_back(line.substr(0, line.rfind('\t', line.rfind('\t') - 1)));
        return lines;
    };
    const std::vector<std::string> imported = crystals(dir.file("grains.Int"));
    // Checked first, so that two empty lists cannot pass as equal.
    EXPECT_EQ(imported.size(), 120u);
    // The lines are compared as text, so the order of the crystals and their printed digits must
    // agree too.
    EXPECT_EQ(imported, crystals(dir.file("table.Int")));
}

TEST_F(RegionStatement, TheJsonExportHoldsTheRegionOfItsOwnRun) {
    // The export below reads the reports this run leaves in `dir`, so nothing after it makes sense
    // if it fails.
    ASSERT_EQ(Run("basalt_hull", Example("basalt_hull")).status, 0);
    const Invocation json = Invoke({"export", dir.file("basalt_hull.Korvale"), "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject region =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["region"].toObject();
    EXPECT_EQ(region["kind"].toString(), "rectangular prism");
    EXPECT_NEAR(region["volume"].toDouble(), 7.001, 0.001);
    EXPECT_NEAR(region["hull_volume"].toDouble(), 3.350, 0.001);
    EXPECT_EQ(region["dimensions"].toArray().size(), 3);
    // The key must be there with a null value: a missing key would give an undefined value, for
    // which isNull is false.
    EXPECT_TRUE(region["stated_bounds"].isNull());
    EXPECT_EQ(region["crystals"].toInt(), 300);
    ASSERT_EQ(region["warnings"].toArray().size(), 1);

    // A region file of another run is left out and said.
    const std::string path = dir.file("basalt_hull.Region");
    std::string text = TempDir::read(path);
    // The label is 11 characters long with its tab, so `at` is where the value begins. Sixteen
    // characters are replaced by sixteen others, which leaves the rest of the file intact and
    // changes only the run it claims to belong to.
    const std::size_t at = text.find("# Results:\t") + 11;
    text.replace(at, 16, "0123456789abcdef");
    dir.write("basalt_hull.Region", text);
    const Invocation stale =
        Invoke({"export", dir.file("basalt_hull.Korvale"), "--format", "json"});
    // A region file that does not match is no reason to fail: the export ends with status 0, names
    // the file in the error output and still writes valid JSON, with a null region.
    ASSERT_EQ(stale.status, 0) << stale.err;
    EXPECT_TRUE(Contains(stale.err,
                         "korvale export: basalt_hull.Region is left out: it was written "
                         "by run "))
        << stale.err;
    EXPECT_TRUE(
        QJsonDocument::fromJson(QByteArray::fromStdString(stale.out)).object()["region"].isNull());
}

}  // namespace
}  // namespace korvale
