/*
 * Tests the trimming of a crystal dataset step by step and the analysis run on each trimmed step.
 * The first tests call shaveData directly: a generated text file is read into a source region, a
 * working copy is trimmed by steps counted from 0, and the resulting bounds, crystal counts and
 * number of steps are compared with figures worked out here. The later tests run the whole
 * analysis through Calculator::runAnalysis and check what it leaves behind: the return value, the
 * alerts and messages recorded by the host, and the files in the temporary directory. Settings are
 * filled in before a region or Calculator is built from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "engine/ShaveAnalysis.h"
#include "geometry/BoundingBox.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "support/DriverRun.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

// An Integrate file with the given bounds line (empty: none) and crystals on
// a g x g x g grid spanning [lo, hi], kept clear of the faces that the
// shaves below produce.
std::string Dataset(const std::string& boundsLine, Point3DFloat lo, Point3DFloat hi, int g) {
    std::string body;
    int n = 0;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j)
            for (int k = 0; k < g; ++k) {
                // Numbers run from 1, so after the loops n is both the last crystal's number and
                // the total, g cubed.
                ++n;
                // The 0.37 offset puts each point off the middle of its cell. With g 5 on 0 to 10
                // the x values are 0.74, 2.74, 4.74, 6.74 and 8.74, none of them on a face such as
                // 1, 2, 8 or 9. Counts therefore do not depend on whether a face itself counts as
                // inside.
                Point3DFloat p{lo.x + (i + 0.37) * (hi.x - lo.x) / g,
                               lo.y + (j + 0.37) * (hi.y - lo.y) / g,
                               lo.z + (k + 0.37) * (hi.z - lo.z) / g};
                // std::to_string keeps six decimals, so the file holds slightly rounded positions.
                // Tests that count crystals take them from a region read back from the file, not
                // from this formula.
                body += std::to_string(n) + "\t" + std::to_string(p.x) + "\t" +
                        std::to_string(p.y) + "\t" + std::to_string(p.z) + "\t0.05\t0\t" +
                        std::to_string(n) + "\n";
            }
    // The header states the crystal count, so it can be built only after the loops have finished
    // counting.
    std::string head = "Shave test\nMeasured crystals\nNumber of crystals:\t" + std::to_string(n) +
                       "\nTotal volume:\t1000\n";
    if (!boundsLine.empty()) head += boundsLine + "\n";
    return head + body;
}

// Low corner first, then high corner. The three sides differ, so a trim applied to the wrong axis
// gives a visibly wrong bound.
const char* kPrismBounds = "Bounds:\t0\t0\t0\t10\t20\t40";
// Centre, radius, height: z runs from 0 to 20, and x and y from 1 to 9 at the widest.
const char* kCylBounds = "Ctr/R/H:\t5\t5\t10\t4\t20";

// Starting point for tests that need a host, settings and a temporary directory. Table tests build
// a new one for each case, so no setting or file carries over to the next.
struct Shave : testing::DriverRun {
    Shave() {
        DriverOnly();
        prefs.doShave = true;
    }
};

// A source region read from a file and the working copy made from it.
struct Regions {
    std::unique_ptr<Calculator> calc;
    std::unique_ptr<stringFile> file;
    std::unique_ptr<BoundingBox> source, copy;

    // Set s.prefs before constructing this, because the calculator is built from those settings
    // and the file is read in its context. The Shave object must outlive it, since the calculator
    // is given pointers to its host and prefs.
    Regions(Shave& s, const std::string& text) {
        calc = std::make_unique<Calculator>(&s.host, &s.prefs);
        file = std::make_unique<stringFile>(false, s.dir.write("run7.Int", text));
        source = std::make_unique<BoundingBox>(ReadRegion(calc->context, *file));
        copy = std::make_unique<BoundingBox>(*source);
    }
    // Steps from 0 while shaveData carries them out (at most `limit`).
    int StepsCarriedOut(int limit = 100) {
        // The first refused step number equals the number of steps carried out, as they count from
        // 0. A refusal at 4 means that 0, 1, 2 and 3 ran.
        for (int k = 0; k < limit; ++k)
            if (!shaveData(calc->context.prefs, *source, *copy, static_cast<short>(k))) return k;
        // Reaching the limit means no stop rule took effect. The cap turns an endless run into a
        // wrong count instead of a hanging test.
        return limit;
    }
};

// Counts crystals by their centres alone, ignoring their size. It is a check made independently of
// shaveData, with points on a face counted as inside.
std::size_t InsidePrism(const std::vector<Crystal>& xls, Point3DFloat lo, Point3DFloat hi) {
    std::size_t n = 0;
    for (const Crystal& xl : xls) {
        const Point3DFloat& p = xl.center;
        if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z)
            ++n;
    }
    return n;
}

std::size_t InsideCylinder(const std::vector<Crystal>& xls, Point3DFloat c, double r, double h) {
    std::size_t n = 0;
    for (const Crystal& xl : xls) {
        const Point3DFloat& p = xl.center;
        double dx = p.x - c.x, dy = p.y - c.y;
        // Compares squared distances, so no root is needed. A point exactly on the curved side is
        // outside, while one on an end face is inside.
        if (dx * dx + dy * dy < r * r && std::fabs(p.z - c.z) <= h / 2) ++n;
    }
    return n;
}

void ExpectPoint(const Point3DFloat& got, const Point3DFloat& want) {
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
    EXPECT_NEAR(got.z, want.z, 1e-12);
}

// Step 2 with a 10 % increment (f 0.2, h 0.1), reached through steps 0 and 1
// so the copy is carried as in an analysis. The prism is (0,0,0)-(10,20,40);
// the cylinder has centre (5,5,10), radius 4 and height 20.
TEST(ShaveData, TrimsPrismBoundsByDirectionAndAxis) {
    // Direction 0 holds the low face and cuts the large values, 2 holds the high face, and 1 cuts
    // half the trim from either side. For x from 0 to 10 and f 0.2 that gives 0 to 8, 2 to 10 and
    // 1 to 9. With keepAR all three sides shrink by the same fraction; otherwise only the side
    // chosen by axis does (0 x, 1 y, 2 z).
    struct Case {
        const char* what;
        bool keepAR;
        short axis, direction;
        Point3DFloat lo, hi;
    };
    const Case cases[] = {
        {"kept AR, large values", true, 0, 0, {0, 0, 0}, {8, 16, 32}},
        {"kept AR, outside", true, 0, 1, {1, 2, 4}, {9, 18, 36}},
        {"kept AR, small values", true, 0, 2, {2, 4, 8}, {10, 20, 40}},
        {"x, large values", false, 0, 0, {0, 0, 0}, {8, 20, 40}},
        {"y, outside", false, 1, 1, {0, 2, 0}, {10, 18, 40}},
        {"z, small values", false, 2, 2, {0, 0, 8}, {10, 20, 40}},
        {"x, small values", false, 0, 2, {2, 0, 0}, {10, 20, 40}},
        {"z, large values", false, 2, 0, {0, 0, 0}, {10, 20, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shave s;
        s.prefs.keepAspectRatios = c.keepAR;
        s.prefs.shaveXYZ = c.axis;
        s.prefs.direction = c.direction;
        Regions r(s, Dataset(kPrismBounds, {0, 0, 0}, {10, 20, 40}, 5));
        // The trim is measured from the source and does not compound: step 2 leaves 10 * 0.8 = 8,
        // where trimming step 1's result again would leave 7.2. A refused step ends the test here,
        // as the checks below would otherwise look at an earlier trim.
        for (short k = 0; k <= 2; ++k)
            ASSERT_TRUE(shaveData(r.calc->context.prefs, *r.source, *r.copy, k));
        const CrystalArray& xls = *r.copy->crystals;
        ExpectPoint(xls.boundsLow, c.lo);
        ExpectPoint(xls.boundsHigh, c.hi);
        EXPECT_TRUE(r.copy->is<RectPrism>());
        // For the kept aspect ratio case trimmed from outside, four of the five grid values
        // survive on each axis, so 64 of the 125 crystals remain.
        EXPECT_EQ(xls.size(), InsidePrism(r.source->crystals->xls, c.lo, c.hi));
        // The source region is never changed.
        ExpectPoint(r.source->crystals->boundsHigh, {10, 20, 40});
        // The full grid, 5 * 5 * 5. Later steps depend on the source still holding every crystal.
        EXPECT_EQ(r.source->crystals->size(), 125u);
    }
}

TEST(ShaveData, TrimsCylinderBoundsByDirectionAndAxis) {
    // Trimming x or y shrinks the radius, so the section stays round, and a one-sided trim moves
    // the centre to hold the opposite edge. For x with large values cut, the radius goes from 4 to
    // 3.2 and the centre from 5 to 4.2, which keeps the low edge at 1. With aspect ratios kept,
    // radius and height shrink together and the centre moves along z only.
    struct Case {
        const char* what;
        bool keepAR;
        short axis, direction;
        Point3DFloat centre;
        double radius, height;
    };
    const Case cases[] = {
        // Bottom face stays at z 0: centre z 8, height 16.
        {"kept AR, large values", true, 0, 0, {5, 5, 8}, 3.2, 16},
        {"kept AR, outside", true, 0, 1, {5, 5, 10}, 3.2, 16},
        // Top face stays at z 20.
        {"kept AR, small values", true, 0, 2, {5, 5, 12}, 3.2, 16},
        // The low-x edge stays at 1.
        {"x, large values", false, 0, 0, {4.2, 5, 10}, 3.2, 20},
        {"x, outside", false, 0, 1, {5, 5, 10}, 3.2, 20},
        // The high-y edge stays at 9.
        {"y, small values", false, 1, 2, {5, 5.8, 10}, 3.2, 20},
        {"z, large values", false, 2, 0, {5, 5, 8}, 4, 16},
        {"z, outside", false, 2, 1, {5, 5, 10}, 4, 16},
        {"z, small values", false, 2, 2, {5, 5, 12}, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shave s;
        s.prefs.keepAspectRatios = c.keepAR;
        s.prefs.shaveXYZ = c.axis;
        s.prefs.direction = c.direction;
        // The grid fills the square box around the cylinder, so its corner points lie outside the
        // round section. The count below would be wrong if crystals were chosen by the box.
        Regions r(s, Dataset(kCylBounds, {1, 1, 0}, {9, 9, 20}, 6));
        for (short k = 0; k <= 2; ++k)
            ASSERT_TRUE(shaveData(r.calc->context.prefs, *r.source, *r.copy, k));
        const CrystalArray& xls = *r.copy->crystals;
        ExpectPoint(xls.cylCentre, c.centre);
        EXPECT_NEAR(xls.cylRadius, c.radius, 1e-12);
        EXPECT_NEAR(xls.cylHeight, c.height, 1e-12);
        EXPECT_TRUE(r.copy->is<Cylinder>());
        EXPECT_EQ(xls.size(),
                  InsideCylinder(r.source->crystals->xls, c.centre, c.radius, c.height));
    }
}

// The stop rules on a 10 cm cube holding an 8 x 8 x 8 grid (coordinates
// 0.4625 + 1.25 i). Trimming the large values with aspect ratios kept leaves
// (10 - k)^3: 512, 343, 216, 216, 125, 64, ... crystals at step k.
TEST(ShaveData, StepLimits) {
    // With smLg 0 a step runs while at least one limit is still strictly exceeded; with 1 it runs
    // only while all of them hold, and equality counts as holding. That is why an aspect ratio
    // limit of 2 allows step 5 (10 / 5 = 2) under the second rule but not under the first. The
    // percentage is of the side length, not the volume: 70 % left is step 3, although only 34.3 %
    // of the volume remains there.
    struct Case {
        const char* what;
        short smLg;
        double minPercent;
        short minPopulation;
        bool keepAR;
        double maxAR;
        double increment;
        int steps;
    };
    // The population is that of the step about to run. At step 3 the edge is 7, six grid values
    // per axis lie below it, and 6 cubed is 216, which still meets a limit of 216. Step 4 leaves
    // 125 and is refused, so four steps run. With aspect ratios kept, the ratio limit does not
    // keep the steps going.
    const Case cases[] = {
        {"defaults: steps 0 to 8, then only while more than 200 remain", 0, 10, 200, true, 1000, 10,
         9},
        {"any limit above its bound: population", 0, 100, 100, true, 1000, 10, 5},
        {"all limits hold: population", 1, 0, 216, true, 1000, 10, 4},
        {"all limits hold: percentage, 70 % left still runs", 1, 70, 0, true, 1000, 10, 4},
        {"all limits hold: population larger than the dataset", 1, 10, 1000, true, 1000, 10, 0},
        // One axis (x): aspect ratio 10 / (10 - k).
        {"all limits hold: aspect ratio 2 at step 5", 1, 0, 0, false, 2, 10, 6},
        {"any limit above its bound: aspect ratio below 2", 0, 100, 10000, false, 2, 10, 5},
        // Nothing is left of the dimension at step 10, whatever the aspect ratio says.
        {"one axis to the end", 0, 10, 200, false, 1000, 10, 10},
        {"25 % steps end when nothing is left", 0, 10, 200, true, 1000, 25, 4},
        {"a zero increment would repeat step 0 forever", 0, 10, 200, true, 1000, 0, 1},
        {"a negative increment would grow the volume", 0, 10, 200, true, 1000, -10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shave s;
        s.prefs.shaveSmLg = c.smLg;
        s.prefs.minPercent = c.minPercent;
        s.prefs.minPopulation = c.minPopulation;
        s.prefs.keepAspectRatios = c.keepAR;
        s.prefs.maxAspectRatio = c.maxAR;
        s.prefs.shaveIncrement = c.increment;
        s.prefs.shaveXYZ = 0;
        s.prefs.direction = 0;
        Regions r(s, Dataset("Bounds:\t0\t0\t0\t10\t10\t10", {0, 0, 0}, {10, 10, 10}, 8));
        EXPECT_EQ(r.StepsCarriedOut(), c.steps);
    }
}

TEST(ShaveData, ShavedFileNamesAndTitles) {
    EXPECT_EQ(ShavedIntegratePath("/data/run7.Int", 3), "/data/run7_shave_3.Int");
    EXPECT_EQ(ShavedIntegratePath("run7", 0), "run7_shave_0.Int");
    // The name is cut at its first dot, so "v2" is lost along with the extension, but dots in the
    // directory part are left alone.
    EXPECT_EQ(ShavedIntegratePath("/my.data/run7.v2.Int", 1), "/my.data/run7_shave_1.Int");
    EXPECT_EQ(ShavedIntegratePath("../data/run7.Int", 12), "../data/run7_shave_12.Int");

    PrefStruct prefs = DefaultPrefs();
    prefs.doShave = true;
    // The percentage is step times increment, here 2 * 10 with the default settings.
    EXPECT_EQ(ShavedIntegrateTitle(prefs, "1.0", 2),
              "Korvale version 1.0 || Shaved 20.00%,keeping AR,from outside");
    prefs.keepAspectRatios = false;
    prefs.shaveXYZ = 1;
    prefs.direction = 0;
    prefs.shaveIncrement = 2.5;
    // 3 * 2.5 gives 7.50, and the axis takes the place of the aspect ratio note.
    EXPECT_EQ(ShavedIntegrateTitle(prefs, "2.1", 3),
              "Korvale version 2.1 || Shaved 7.50%,in Y, from lg.values");
    prefs.doShave = false;
    prefs.shaveXYZ = 2;
    prefs.direction = 2;
    // Without doShave the percentage is left out even though a step number is passed; the axis and
    // direction still appear.
    EXPECT_EQ(ShavedIntegrateTitle(prefs, "1.0", 3), "Korvale version 1.0 || in Z, from sm.values");
}

TEST(ShaveAnalysis, DatasetWithoutBoundsIsRefused) {
    Shave s;
    s.prefs.verbose = true;
    std::string path = s.dir.write("run7.Int", Dataset("", {0, 0, 0}, {10, 10, 10}, 3));
    Calculator calc(&s.host, &s.prefs);
    EXPECT_FALSE(calc.runAnalysis({path}, ""));
    // Fatal on purpose, since the checks below index the first alert.
    ASSERT_EQ(s.host.alerts.size(), 1u);
    EXPECT_EQ(s.host.alerts[0].title, "Need Bounds");
    EXPECT_EQ(s.host.alerts[0].message,
              "To do shave analysis, you must begin with a file that has explicitly stated bounds "
              "for the data.");
    EXPECT_TRUE(s.host.alerts[0].buttons.empty());
    EXPECT_EQ(s.host.alerts[0].defaultButton, -1);
    // The refusal comes before the first step is announced, so no step may have been reported.
    EXPECT_TRUE(s.host.shaveMessages.empty());
    EXPECT_TRUE(std::filesystem::exists(s.dir.file("run7.Int_log")));
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("run7_shave_0.Int")));
}

// ShaveSave is on, so a missing step 0 file shows that the bad direction was caught before
// anything was saved.
TEST(ShaveAnalysis, UnknownDirectionEndsTheFileWithAClearError) {
    Shave s;
    s.prefs.direction = 5;
    s.prefs.ShaveSave = true;
    std::string path = s.dir.write("run7.Int", Dataset(kPrismBounds, {0, 0, 0}, {10, 20, 40}, 3));
    Calculator calc(&s.host, &s.prefs);
    EXPECT_FALSE(calc.runAnalysis({path}, ""));
    ASSERT_EQ(s.host.alerts.size(), 1u);
    EXPECT_EQ(s.host.alerts[0].title, "Korvale Error");
    EXPECT_NE(s.host.alerts[0].message.find("direction"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("run7_shave_0.Int")));
}

TEST(ShaveAnalysis, SavedStepsAreReadableDatasets) {
    Shave s;
    s.prefs.ShaveSave = true;  // defaults otherwise: kept AR, from outside, 10 %
    std::string path = s.dir.write("run7.Int", Dataset(kPrismBounds, {0, 0, 0}, {10, 20, 40}, 5));
    Calculator calc(&s.host, &s.prefs);
    EXPECT_TRUE(calc.runAnalysis({path}, ""));
    // 125 crystals never exceed 200: steps 0 to 8.
    for (int k = 0; k <= 8; ++k)
        EXPECT_TRUE(std::filesystem::exists(s.dir.file("run7_shave_" + std::to_string(k) + ".Int")))
            << k;
    // Step 9 would leave 10 % of each side, which is not above the default minimum of 10, and the
    // population is no help.
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("run7_shave_9.Int")));
    ASSERT_EQ(s.host.shaveMessages.size(), 9u);
    EXPECT_EQ(s.host.shaveMessages[3], "Shave number 3");
    EXPECT_EQ(s.host.setups.back().progMessage, "Saving shaved dataset as Integrate file");
    EXPECT_TRUE(s.host.alerts.empty());

    // Step 2 read back through the reader: its bounds, its crystals.
    const std::string saved = s.dir.file("run7_shave_2.Int");
    const std::string text = TempDir::read(saved);
    // Everything before the third header line is compared: the title made for this step, then the
    // description carried over from the original file.
    EXPECT_EQ(text.substr(0, text.find("Number")),
              "Korvale version 1.0 || Shaved 20.00%,keeping AR,from outside\nMeasured crystals\n");
    Calculator again(&s.host, &s.prefs);
    stringFile file(false, saved);
    BoundingBox back = ReadRegion(again.context, file);
    const CrystalArray& xls = *back.crystals;
    EXPECT_EQ(xls.boundsKind, 1);
    ExpectPoint(xls.boundsLow, {1, 2, 4});
    ExpectPoint(xls.boundsHigh, {9, 18, 36});
    stringFile original(false, path);
    BoundingBox whole = ReadRegion(again.context, original);
    // The expected count comes from the original file read afresh, so it does not rely on any
    // region the analysis has worked on.
    EXPECT_EQ(xls.size(), InsidePrism(whole.crystals->xls, {1, 2, 4}, {9, 18, 36}));
    EXPECT_EQ(xls.description, "Measured crystals");

    // A saved step is a dataset with stated bounds like any other: it can be
    // shaved again.
    RecordingHost host2;
    // A second host keeps the alerts of this run apart from those of the first, and its log
    // directory has to be set by hand.
    host2.logDir = s.dir.path().string();
    Calculator third(&host2, &s.prefs);
    EXPECT_TRUE(third.runAnalysis({saved}, ""));
    EXPECT_TRUE(host2.alerts.empty());
    EXPECT_TRUE(std::filesystem::exists(s.dir.file("run7_shave_2_shave_0.Int")));
}

TEST(ShaveAnalysis, SavedCylinderStepKeepsItsShape) {
    Shave s;
    s.prefs.ShaveSave = true;
    s.prefs.direction = 0;  // bottom face stays
    std::string path = s.dir.write("core.Int", Dataset(kCylBounds, {1, 1, 0}, {9, 9, 20}, 6));
    Calculator calc(&s.host, &s.prefs);
    EXPECT_TRUE(calc.runAnalysis({path}, ""));
    stringFile file(false, s.dir.file("core_shave_5.Int"));
    BoundingBox back = ReadRegion(calc.context, file);
    EXPECT_EQ(back.crystals->boundsKind, 2);
    // Step 5 halves the cylinder: radius 4 to 2 and height 20 to 10. With the bottom held at z 0,
    // the centre comes to z 5.
    ExpectPoint(back.crystals->cylCentre, {5, 5, 5});
    EXPECT_NEAR(back.crystals->cylRadius, 2, 1e-12);
    EXPECT_NEAR(back.crystals->cylHeight, 10, 1e-12);
}

// Reducing steps: each writes its reports under its own name, labelled.
TEST(ShaveAnalysis, ReducingStepsKeepTheirOwnReports) {
    Shave s;
    s.prefs.includeMeanCSD = true;
    s.prefs.includeRegCSD = true;
    s.prefs.shaveIncrement = 30;  // 100, 70, 40 % run; 10 % is not above minPercent
    std::string path = s.dir.write(
        "run7.Int", Dataset("Bounds:\t0\t0\t0\t10\t10\t10", {0, 0, 0}, {10, 10, 10}, 5));
    Calculator calc(&s.host, &s.prefs);
    EXPECT_TRUE(calc.runAnalysis({path}, ""));
    EXPECT_TRUE(s.host.alerts.empty());
    for (int k = 0; k <= 2; ++k) {
        SCOPED_TRACE(k);
        std::string base = s.dir.file("run7_shave_" + std::to_string(k));
        std::string mean = TempDir::read(base + ".MeanCSD");
        // Only the first line is compared, as it carries the label that ties the report to its
        // step.
        EXPECT_EQ(
            mean.substr(0, mean.find('\n')),
            "Korvale v1.0; Mean Cumulative CSD (CSD1); Shave iteration #" + std::to_string(k));
        EXPECT_TRUE(std::filesystem::exists(base + ".RegCSD"));
        EXPECT_TRUE(std::filesystem::exists(base + ".NNCSD"));
        EXPECT_TRUE(std::filesystem::exists(base + ".Korvale"));
    }
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("run7_shave_3.MeanCSD")));
    // No report may appear under the plain dataset name, or the steps would overwrite one another.
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("run7.MeanCSD")));
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("run7.Korvale")));
    EXPECT_EQ(s.host.shaveMessages,
              (std::vector<std::string>{"Shave number 0", "Shave number 1", "Shave number 2"}));
}

// A host whose stop answer turns true once the second step has begun.
struct StopInSecondStep : RecordingHost {
    bool shouldStopCalculating() override {
        // The base is still called for its recording, but its answer is dropped.
        RecordingHost::shouldStopCalculating();
        // One message is recorded as each step begins, so two messages mean that step 1 is under
        // way and step 0 has finished.
        return shaveMessages.size() >= 2;
    }
};

TEST(ShaveAnalysis, StopDuringAStepEndsTheFile) {
    Shave s;
    // Used in place of s.host, so the log directory must be given here too.
    StopInSecondStep host;
    host.logDir = s.dir.path().string();
    s.prefs.includeMeanCSD = true;
    s.prefs.verbose = true;
    std::string path = s.dir.write(
        "run7.Int", Dataset("Bounds:\t0\t0\t0\t10\t10\t10", {0, 0, 0}, {10, 10, 10}, 5));
    Calculator calc(&host, &s.prefs);
    EXPECT_FALSE(calc.runAnalysis({path}, ""));
    EXPECT_TRUE(host.alerts.empty());
    EXPECT_EQ(host.shaveMessages.size(), 2u);
    // Reports of a finished step survive a stop, while the interrupted step leaves no mean report.
    EXPECT_TRUE(std::filesystem::exists(s.dir.file("run7_shave_0.MeanCSD")));
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("run7_shave_1.MeanCSD")));
    // The log has to be closed on this early way out as well, and its file is kept.
    EXPECT_FALSE(calc.context.reporter.LogOpen());
    EXPECT_TRUE(std::filesystem::exists(s.dir.file("run7.Int_log")));
}

}  // namespace
}  // namespace korvale
