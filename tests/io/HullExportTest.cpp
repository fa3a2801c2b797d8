// The bounding-box export: its file name and its exact content.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "io/HullExport.h"
#include "io/stringFile.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale::testing {
namespace {

// The expected bases are cut at the first dot of the last path component: "sample.v2.Int" loses
// both endings, while the dots in "run.1", "./" and "../" stay.
TEST(HullExportName, CutAtTheFirstDotOfTheWholePath) {
    struct Case {
        const char* path;
        const char* base;
    };
    const Case cases[] = {
        {"/data/run1/sample.Int", "/data/run1/sample"},
        {"/data/run.1/sample.Int", "/data/run.1/sample"},  // a dotted folder stays
        {"./sample.Int", "./sample"},
        {"../data/sample.v2.Int", "../data/sample"},
        {"/data/run1/sample.tar.gz", "/data/run1/sample"},
        {"/data/run1/sample", "/data/run1/sample"},  // no dot: the whole path
        {"sample", "sample"},
        {"", ""},
    };
    // The empty path is valid input here: its base is empty and its export name is just
    // "_bbox.txt".
    for (const Case& c : cases) {
        EXPECT_EQ(HullExportBase(c.path), c.base) << c.path;
        EXPECT_EQ(HullExportPath(c.path), std::string(c.base) + "_bbox.txt") << c.path;
    }
}

class HullExportTest : public ::testing::Test {
  protected:
    PrefStruct prefs = DefaultPrefs();
    RecordingHost host;
    TempDir dir;
    // Takes the addresses of host and prefs, so it is declared after them: members are built in
    // declaration order and destroyed in reverse.
    Calculator calc{&host, &prefs};

    // A region read from `datasetPath`, holding the tetrahedron
    // (0,0,0), (2,0,0), (0,2,0), (0,0,2) as four hand-made facets.
    std::unique_ptr<BoundingBox> Tetrahedron(stringFile& dataset) {
        auto r = std::make_unique<BoundingBox>();
        r->crystals = std::make_unique<CrystalArray>(4);
        // ExportBoxData is given only the region, so this path is what tells it where to write and
        // which name to print.
        r->crystals->sourcePath = dataset.getPath();
        const NumberedPt o({0, 0, 0}, 0), a({2, 0, 0}, 1), b({0, 2, 0}, 2), c({0, 0, 2}, 3);
        const double k = 0.5773502691896258;  // 1 / sqrt(3)
        struct F {
            NumberedPt p, q, s;
            Point3DFloat in;
        };
        // Each facet carries the unit vector pointing into the solid. The facet o, a, b lies in
        // the plane z = 0 with the fourth corner at z = 2, so its vector is (0,0,1). The slanted
        // facet lies on x + y + z = 2, and its vector points back towards the origin.
        const F facets[] = {{o, a, b, {0, 0, 1}},
                            {o, b, c, {1, 0, 0}},
                            {o, c, a, {0, 1, 0}},
                            {a, b, c, {-k, -k, -k}}};
        for (const F& f : facets) {
            Side s(f.p, f.q, f.s);
            s.inVect = f.in;
            r->PushSide(s);
        }
        return r;
    }
};

TEST_F(HullExportTest, TinyHullFileContent) {
    stringFile dataset(false, dir.write("tiny.Int", "x\n"));
    auto r = Tetrahedron(dataset);
    ExportBoxData(*r);
    const std::string base = dir.file("tiny");
    // No centre was set on the region, so the printed one comes from the facets: on each axis the
    // mean of the four corners is (0 + 2 + 0 + 0) / 4 = 0.5. A facet line holds three corners and
    // the inward vector, and the last line has no line end.
    const std::string expected =
        "Bounding Box Export for:\t" + base +
        "\n"
        "Current Center:\t0.500000\t0.500000\t0.500000\n"
        "0.000000\t0.000000\t0.000000\t2.000000\t0.000000\t0.000000\t0.000000\t2.000000\t0.000000\t"
        "0.000000\t0.000000\t1.000000\n"
        "0.000000\t0.000000\t0.000000\t0.000000\t2.000000\t0.000000\t0.000000\t0.000000\t2.000000\t"
        "1.000000\t0.000000\t0.000000\n"
        "0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t2.000000\t2.000000\t0.000000\t0.000000\t"
        "0.000000\t1.000000\t0.000000\n"
        "2.000000\t0.000000\t0.000000\t0.000000\t2.000000\t0.000000\t0.000000\t0.000000\t2.000000\t"
        "-0.577350\t-0.577350\t-0.577350";
    EXPECT_EQ(TempDir::read(base + "_bbox.txt"), expected);
}

// A shape without facets states its own centre.
TEST_F(HullExportTest, OtherKindsGetTheTwoHeadLinesOnly) {
    stringFile dataset(false, dir.write("prism.Int", "x\n"));
    auto r = Tetrahedron(dataset);
    // The facets have already been pushed, so this checks that the shape decides whether facet
    // lines are written.
    r->SetShape(RectPrism{{1, 1, 1}});
    // Chosen to differ from the 0.5 that the tetrahedron's corners would give, so the output shows
    // which centre was used.
    r->center = Point3DFloat(1, 2, 3);
    ExportBoxData(*r);
    EXPECT_EQ(TempDir::read(dir.file("prism_bbox.txt")),
              "Bounding Box Export for:\t" + dir.file("prism") +
                  "\nCurrent Center:\t1.000000\t2.000000\t3.000000");
}

TEST_F(HullExportTest, WhereTheFileLands) {
    // The folder's own name has a dot, so cutting the full path at its first dot would put the
    // export outside the folder.
    std::filesystem::create_directories(dir.path() / "run.1");
    struct Case {
        std::string dataset, exported;
    };
    const Case cases[] = {
        {"nodot", "nodot_bbox.txt"},                    // the whole path is the base
        {"run.1/sample.Int", "run.1/sample_bbox.txt"},  // inside the dotted folder
        {"plain.Int", "plain_bbox.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset);
        stringFile dataset(false, dir.write(c.dataset, "x\n"));
        auto r = Tetrahedron(dataset);
        ExportBoxData(*r);
        const std::string text = TempDir::read(dir.file(c.exported));
        // rfind with position 0 can match only at the start of the text, so a result of 0 means
        // that the file begins with this line.
        EXPECT_EQ(text.rfind(
                      "Bounding Box Export for:\t" + HullExportBase(dir.file(c.dataset)) + "\n", 0),
                  0u)
            << text;
    }
}

TEST_F(HullExportTest, ReplacesAnOlderExport) {
    // The comparison below is with the whole file, so it fails if any of this text remains or if
    // the export is appended to it.
    dir.write("again_bbox.txt", "old content that is much longer than the new one would be ...");
    stringFile dataset(false, dir.write("again.Int", "x\n"));
    auto r = Tetrahedron(dataset);
    // A shape without facets keeps the expected text down to the two head lines.
    r->SetShape(Cylinder{1, 1});
    r->center = Point3DFloat(0.5, 0.5, 0.5);
    ExportBoxData(*r);
    EXPECT_EQ(TempDir::read(dir.file("again_bbox.txt")),
              "Bounding Box Export for:\t" + dir.file("again") +
                  "\nCurrent Center:\t0.500000\t0.500000\t0.500000");
}

}  // namespace
}  // namespace korvale::testing
