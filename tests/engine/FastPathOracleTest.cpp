// The indexed searches against the straightforward all-pairs scans: whole
// analyses of small generated datasets, envelope simulations included, must
// write byte-identical results files, run logs and distance-functions files
// either way, on one thread and on several. Without the distance functions
// every other report keeps its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/Rand48.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "support/RecordingHost.h"
#include "support/RunIdentityMask.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

enum class Region { Prism, Cylinder, Ball };

// An Integrate file of `count` crystals placed one after another at random
// (each may overlap earlier ones by up to `overlap` of the smaller radius), at
// about 50 per cm^3, with radii 0.03 - 0.2 cm.
std::string Dataset(int count, Region region, const std::string& description, double overlap,
                    std::int32_t seed) {
    Rand48 rng(seed);
    const double volume = count / 50.0;
    const double side = std::cbrt(volume);
    const double radius = std::cbrt(volume / (2 * 3.141592653589793));  // cylinder: height 2r
    const double ball = std::cbrt(volume * 3 / (4 * 3.141592653589793));
    std::vector<std::array<double, 4>> xls;
    while (static_cast<int>(xls.size()) < count) {
        const double r = 0.03 + 0.17 * rng.Next() * rng.Next();
        double x = rng.Next(), y = rng.Next(), z = rng.Next();
        if (region == Region::Prism) {
            x = 0.01 + (side - 0.02) * x;
            y = 0.01 + (side - 0.02) * y;
            z = 0.01 + (side - 0.02) * z;
        } else if (region == Region::Cylinder) {
            x = radius * (2 * x - 1);
            y = radius * (2 * y - 1);
            if (std::hypot(x, y) > 0.98 * radius) continue;
            z = 0.01 + (2 * radius - 0.02) * z;
        } else {
            x = ball * (2 * x - 1);
            y = ball * (2 * y - 1);
            z = ball * (2 * z - 1);
            if (std::sqrt(x * x + y * y + z * z) > ball) continue;
        }
        bool fits = true;
        for (const auto& o : xls)
            if (std::sqrt((o[0] - x) * (o[0] - x) + (o[1] - y) * (o[1] - y) +
                          (o[2] - z) * (o[2] - z)) < r + o[3] - overlap * std::fmin(r, o[3]))
                fits = false;
        if (fits) xls.push_back({x, y, z, r});
    }
    std::string text = "Oracle dataset\n" + description + "\nNumber of crystals:\t" +
                       std::to_string(count) + "\nTotal volume:\t" + FormatF(volume) + "\n";
    if (region == Region::Prism)
        text += "Bounds:\t0\t0\t0\t" + FormatF(side) + "\t" + FormatF(side) + "\t" + FormatF(side) +
                "\n";
    if (region == Region::Cylinder)
        text += "Ctr/R/H:\t0\t0\t" + FormatF(radius) + "\t" + FormatF(radius) + "\t" +
                FormatF(2 * radius) + "\n";
    for (int i = 0; i < count; ++i) {
        const auto& c = xls[static_cast<std::size_t>(i)];
        text +=
            FormatC("%d\t%.5f\t%.5f\t%.5f\t%.5f\t0\t%d\n", i + 1, c[0], c[1], c[2], c[3], i + 1);
    }
    return text;
}

// Settings that keep every stage busy but the run short.
PrefStruct QuickPrefs() {
    PrefStruct prefs = DefaultPrefs();
    prefs.numEnvelopeRuns = 3;
    prefs.MCReps = 400;
    prefs.quadratNumPlacings = 150;
    prefs.quadratNumReps = 2;
    prefs.RPNumPlacings = 150;
    prefs.RPNumReps = 2;
    prefs.numCFOffsetVolPts = 40;
    prefs.verbose = true;
    prefs.outputCrystals = true;
    prefs.includeRegCSD = true;
    return prefs;
}

struct Case {
    const char* name;
    int count;
    Region region;
    const char* description;
    double overlap;
    std::function<void(PrefStruct&)> adjust;
    bool holes = false;
    const char* holesText = nullptr;  // instead of the two standard holes
};

// The results file and run log of one analysis.
struct Reports {
    std::string results, log, regCsd, gfj;
    bool gfjWritten = false;
    bool completed = false;
};

Reports Analyse(const TempDir& dir, const std::string& dataset, const std::string& holes,
                const PrefStruct& prefs, bool straightforward, unsigned threads,
                bool distanceFunctions = true, std::size_t pairBlock = 0) {
    RecordingHost host;
    host.logDir = dir.path().string();
    host.prefs = &prefs;
    Calculator calc(&host, &prefs);
    calc.straightforward = straightforward;
    calc.threads = threads;
    calc.distanceFunctions = distanceFunctions;
    if (pairBlock > 0) calc.context.pairBlock = pairBlock;
    Reports out;
    out.completed = calc.runAnalysis({dataset}, holes);
    out.results = TempDir::read(dir.file("data.Korvale"));
    out.log = testing::MaskRunIdentity(TempDir::read(dir.file("data.Int_Log.txt")));
    out.regCsd = TempDir::read(dir.file("data.RegCSD"));
    out.gfjWritten = std::filesystem::exists(dir.file("data.GFJ"));
    out.gfj = testing::MaskRunIdentity(TempDir::read(dir.file("data.GFJ")));
    std::filesystem::remove(dir.file("data.GFJ"));
    std::filesystem::remove(dir.file("data.Korvale"));
    std::filesystem::remove(dir.file("data.Int_Log.txt"));
    std::filesystem::remove(dir.file("data.RegCSD"));
    return out;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"StatedPrism", 260, Region::Prism, "Measured crystals", 0.3, [](PrefStruct&) {}},
        {"StatedCylinder", 220, Region::Cylinder, "Measured crystals", 0.3,
         [](PrefStruct& p) { p.sampleShape = 2; }},
        // No stated bounds and sampleShape 0: the hull stays the region, so
        // its edge corrections are Monte Carlo estimates from the generator.
        {"Hull", 110, Region::Ball, "Measured crystals", 0.3,
         [](PrefStruct& p) {
             p.sampleShape = 0;
             p.exscribedPrimitive = false;
             p.numCFOffsetVolPts = 12;
         }},
        {"Holes", 220, Region::Prism, "Measured crystals", 0.3, [](PrefStruct&) {}, true},
        {"GrowthType6", 220, Region::Prism, "Qd diffusion-controlled crystals", 0.6,
         [](PrefStruct& p) { p.applyObservabilityFilter = false; }},
        // Strict criteria merge many pairs; volume-fraction matching and the
        // spacing rule drive the simulation builder through all its phases.
        {"MergesMatchingSpacing", 240, Region::Prism, "Measured crystals", 0.5,
         [](PrefStruct& p) {
             p.observabilityMethod = 0;
             p.crit1Factor = 1.9f;
             p.crit2Factor = 4.0f;
             p.matchVF = true;
             p.makeDCEnv = true;
         }},
        // Test distances finer than the kernel, the kernel divided by d^2, and
        // volumes as marks.
        {"FineDistancesRaeburn", 200, Region::Prism, "Measured crystals", 0.3,
         [](PrefStruct& p) {
             p.specifyTestDistance = true;
             p.testDistanceInterval = 0.011f;
             p.useRaeburn = true;
             p.useVolume = true;
             p.outputSigmas = true;
         }},
        // A hull with thousands of pairs, whose edge corrections are drawn a
        // batch at a time on several threads, and holes inside it for the
        // guard volumes, the intensity and the region's random points.
        {"HullManyPairsHoles", 300, Region::Ball, "Measured crystals", 0.3,
         [](PrefStruct& p) {
             p.sampleShape = 0;
             p.exscribedPrimitive = false;
             p.numCFOffsetVolPts = 16;
         },
         true,
         "Holes\nTwo holes\nNumber of crystals:\t2\nTotal volume:\t1\n"
         "1\t0.3\t0.2\t-0.1\t0.3\t0\t1\n2\t-0.5\t0.1\t0.4\t0.2\t0\t2\n"},
    };
    return cases;
}

class FastPathOracle : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FastPathOracle, WritesTheSameBytesAsTheStraightforwardScans) {
    const Case& c = Cases()[GetParam()];
    TempDir dir;
    const std::string dataset =
        dir.write("data.Int", Dataset(c.count, c.region, c.description, c.overlap, 9000 + c.count));
    std::string holes;
    if (c.holes)
        holes =
            dir.write("holes.Int",
                      c.holesText ? c.holesText
                                  : "Holes\nTwo holes\nNumber of crystals:\t2\nTotal volume:\t1\n"
                                    "1\t0.9\t0.9\t0.9\t0.35\t0\t1\n2\t1.9\t1.2\t1.5\t0.25\t0\t2\n");
    PrefStruct prefs = QuickPrefs();
    c.adjust(prefs);

    const Reports reference = Analyse(dir, dataset, holes, prefs, true, 1);
    ASSERT_TRUE(reference.completed) << c.name;
    ASSERT_FALSE(reference.results.empty());
    ASSERT_FALSE(reference.log.empty());
    ASSERT_TRUE(reference.gfjWritten) << c.name;
    for (const unsigned threads : {1u, 4u}) {
        const Reports indexed = Analyse(dir, dataset, holes, prefs, false, threads);
        EXPECT_TRUE(indexed.completed) << c.name << " threads " << threads;
        EXPECT_TRUE(indexed.results == reference.results) << c.name << " threads " << threads;
        EXPECT_TRUE(indexed.log == reference.log) << c.name << " threads " << threads;
        EXPECT_TRUE(indexed.regCsd == reference.regCsd) << c.name << " threads " << threads;
        EXPECT_TRUE(indexed.gfj == reference.gfj) << c.name << " threads " << threads;
    }
    // Correlation pairs gathered a few crystals at a time, as on large datasets.
    const Reports blocks = Analyse(dir, dataset, holes, prefs, false, 4, true, 37);
    EXPECT_TRUE(blocks.results == reference.results) << c.name;
    EXPECT_TRUE(blocks.log == reference.log) << c.name;
    EXPECT_TRUE(blocks.gfj == reference.gfj) << c.name;
    const Reports without = Analyse(dir, dataset, holes, prefs, false, 4, false);
    EXPECT_TRUE(without.completed) << c.name;
    EXPECT_FALSE(without.gfjWritten) << c.name;
    EXPECT_TRUE(without.results == reference.results) << c.name;
    EXPECT_TRUE(without.log == reference.log) << c.name;
    EXPECT_TRUE(without.regCsd == reference.regCsd) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Datasets, FastPathOracle, ::testing::Range<std::size_t>(0, 8),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return std::string(Cases()[param.param].name);
                         });

// The cases exercise what they are meant to: merges in the log, impingement
// and the hull's random edge correction.
TEST(FastPathOracleCases, ReachTheBranchesTheyAreFor) {
    TempDir dir;
    const Case& merges = Cases()[5];
    const std::string dataset =
        dir.write("data.Int", Dataset(merges.count, merges.region, merges.description,
                                      merges.overlap, 9000 + merges.count));
    PrefStruct prefs = QuickPrefs();
    merges.adjust(prefs);
    const Reports run = Analyse(dir, dataset, "", prefs, false, 2);
    EXPECT_NE(run.log.find("Tossed out a pair due to criterion #1"), std::string::npos)
        << run.log.substr(0, 600);
    EXPECT_NE(run.log.find("Got Good Sim."), std::string::npos);

    // The stated prism and cylinder fit their exscribed primitives (the
    // shortened count of the fitting search against the full count).
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        const Case& fitted = Cases()[index];
        const std::string file =
            dir.write("data.Int", Dataset(fitted.count, fitted.region, fitted.description,
                                          fitted.overlap, 9000 + fitted.count));
        PrefStruct fittedPrefs = QuickPrefs();
        fitted.adjust(fittedPrefs);
        const Reports fit = Analyse(dir, file, "", fittedPrefs, false, 2);
        EXPECT_NE(fit.log.find("Adjusted the primitive."), std::string::npos)
            << fitted.name << "\n"
            << fit.log.substr(0, 600);
    }
}

}  // namespace
}  // namespace korvale
