#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "io/SizeDistributionFiles.h"
#include "io/stringFile.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/Stats.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

std::vector<Crystal> Radii(const std::vector<double>& radii) {
    std::vector<Crystal> xls;
    for (double r : radii) {
        Crystal xl;
        xl.r = r;
        xl.near = kNoNeighbour;
        xls.push_back(xl);
    }
    return xls;
}

// Expected bins: all zero except the listed (index, value) pairs.
std::vector<double> Expected(int n, const std::vector<std::pair<int, double>>& nonZero) {
    std::vector<double> bins(static_cast<std::size_t>(n), 0.0);
    for (auto [i, v] : nonZero) bins[static_cast<std::size_t>(i)] = v;
    return bins;
}

void ExpectBins(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "bin " << i;
}

// Bins counted by hand. Mean: reference 1 x 2 = 2, n 10, so k = trunc(5 r)
// and the index is 10 - k.
TEST(SizeDistributionBinning, MeanCumulative) {
    // 2.5 is beyond the reference (k 12 -> clamped to bin 0); 1.0 and 1.05
    // give k 5 -> bin 5; 0.3 gives k 1 -> bin 9; 0.1 gives k 0 -> index 10,
    // not binned but counted; -1 is neither binned nor counted. 5 counted.
    auto bins = BinMeanCumCSD(Radii({2.5, 1.0, 1.05, 0.3, 0.1, -1}), 1.0, 2.0, 10);
    ExpectBins(bins, Expected(10, {{0, 20}, {5, 40}, {9, 20}}));
}

TEST(SizeDistributionBinning, MaxCumulative) {
    // maxRadius 2, n 10: k = trunc(r / 2 * 9.9999). r 2 -> k 9 -> bin 1;
    // r 1 -> k 4 -> bin 6; r 3 (beyond the maximum) -> k 14 -> bin 0;
    // r 0.1 -> k 0 -> index 10, not binned; -1 skipped. The divisor is the
    // record's crystal count (5), not the crystals binned.
    auto bins = BinMaxCumCSD(Radii({2, 1, 3, 0.1, -1}), 2.0, 5, 10);
    ExpectBins(bins, Expected(10, {{0, 20}, {1, 20}, {6, 20}}));
}

TEST(SizeDistributionBinning, Logarithmic) {
    // maxRadius 1, n 5: k = trunc(4.9999 r). r 1 -> 4; 0.5 -> 2; 0.1 and
    // 0.05 -> 0, moved to bin 1; 1.5 -> 7, ignored; -0.3 skipped.
    // Counts 0 2 1 0 1, cumulative 0 2 3 3 4, per unit volume (2) 0 1 1.5 1.5 2;
    // w = 0.2.
    auto bins = BinLogCSD(Radii({1, 0.5, 0.1, 0.05, 1.5, -0.3}), 1.0, 2.0, 5);
    ExpectBins(bins,
               {std::log(1 / 0.2), std::log((1 / 0.2 + 0.5 / 0.2) / 2),
                std::log((0.5 / 0.2 + 0) / 2), std::log((0 + 0.5 / 0.2) / 2), std::log(0.5 / 0.2)});
    // One crystal in the last bin: every density before it is 0, and ln of a
    // value that is not positive is written as 0.
    bins = BinLogCSD(Radii({1}), 1.0, 1.0, 5);
    ExpectBins(bins, {0, 0, 0, std::log((0 + 1 / 0.2) / 2), std::log(1 / 0.2)});
}

TEST(SizeDistributionBinning, NearestNeighbourRadii) {
    // maxNNRadius 1: w 0.02, k = trunc(50 r of the neighbour), capped at 49.
    std::vector<Crystal> xls = Radii({0.51, 0.4, 0.31, -0.2, 0.205, 3.0});
    xls[0].near = 2;             // neighbour r 0.31 -> bin 15
    xls[1].near = 0;             // neighbour at index 0 counts: r 0.51 -> bin 25
    xls[2].near = kNoNeighbour;  // border nearer: skipped
    xls[3].near = 0;             // own radius not positive: skipped
    xls[4].near = 5;             // neighbour r 3.0 -> 150, capped to bin 49
    xls[5].near = 4;             // neighbour r 0.205 -> bin 10
    ExpectBins(BinNNCSD(xls, 1.0), Expected(50, {{10, 25}, {15, 25}, {25, 25}, {49, 25}}));
}

TEST(SizeDistributionBinning, RegularCapsTheLastBinAndTakesAbsoluteRadii) {
    // Radii 1 and 2 with maxRadius 2: w 0.04, bins 25 and 50 -> 49.
    ExpectBins(BinRegCSD(Radii({1, 2}), 2.0), Expected(50, {{25, 50}, {49, 50}}));
    // A negative radius counts by |r|; 0.5 -> 12.5 -> bin 12.
    ExpectBins(BinRegCSD(Radii({1, -2, 0.5}), 2.0),
               Expected(50, {{12, 100.0 / 3}, {25, 100.0 / 3}, {49, 100.0 / 3}}));
}

TEST(SizeDistributionBinning, ZeroDivisorsGiveNotANumberNeverACrash) {
    struct Case {
        const char* what;
        std::function<std::vector<double>()> bin;
        std::size_t size;
    };
    const std::vector<Crystal> none;
    const std::vector<Crystal> negative = Radii({-1, -2});
    const Case cases[] = {
        {"mean: no positive crystal", [&] { return BinMeanCumCSD(negative, 1, 3, 8); }, 8},
        {"mean: mean radius 0", [&] { return BinMeanCumCSD(Radii({1}), 0, 3, 8); }, 8},
        {"max: no crystal in the record", [&] { return BinMaxCumCSD(Radii({1}), 1, 0, 8); }, 8},
        {"max: max radius 0", [&] { return BinMaxCumCSD(Radii({1}), 0, 1, 8); }, 8},
        {"log: volume 0", [&] { return BinLogCSD(Radii({1}), 1, 0, 8); }, 8},
        {"log: max radius 0", [&] { return BinLogCSD(none, 0, 1, 8); }, 8},
        {"nn: no neighbour",
         [&] {
             return BinNNCSD(Radii({1, 2}), 1);
         },
         50},
        {"nn: max radius 0", [&] { return BinNNCSD(none, 0); }, 50},
        {"reg: no crystal", [&] { return BinRegCSD(none, 1); }, 50},
        {"reg: max radius NaN", [&] { return BinRegCSD(Radii({1}), std::nan("")); }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bins = c.bin();
        ASSERT_EQ(bins.size(), c.size);
        for (double b : bins) EXPECT_TRUE(std::isnan(b));
    }
    // Degenerate class counts from the settings: no rows, or a single one.
    EXPECT_TRUE(BinMeanCumCSD(Radii({1}), 1, 3, 0).empty());
    EXPECT_TRUE(BinLogCSD(Radii({1}), 1, 1, -5).empty());
    EXPECT_EQ(BinLogCSD(Radii({1}), 1, 1, 1).size(), 1u);
}

TEST(SizeDistributionPaths, NamesBesideTheDataset) {
    struct Case {
        std::string dataset;
        short kind, shave;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/run7.Int", 0, -1, "/data/run7.MeanCSD"},
        {"/data/run7.Int", 1, -1, "/data/run7.MaxCSD"},
        {"/data/run7.Int", 2, -1, "/data/run7.LogCSD"},
        {"/data/run7.Int", 3, -1, "/data/run7.NNCSD"},
        {"/data/run7.Int", 4, -1, "/data/run7.RegCSD"},
        {"/data/run7.Int", 6, -1, "/data/run7.Korvale"},
        {"/data/run7.Int", 5, -1, "/data/run7"},
        {"/data/run7.Int", 0, 3, "/data/run7_shave_3.MeanCSD"},
        {"/data/run7.Int", 6, 12, "/data/run7_shave_12.Korvale"},
        {"/data/run7.Int", 4, 0, "/data/run7_shave_0.RegCSD"},
        {"run7", 0, -1, "run7.MeanCSD"},
        {"/my.data/run7", 0, -1, "/my.data/run7.MeanCSD"},
        {"../run.7.Int", 1, -1, "../run.7.MaxCSD"},
        {"/data/.Int", 0, -1, "/data/.Int.MeanCSD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset + " kind " + std::to_string(c.kind));
        EXPECT_EQ(CSDPathFor(c.dataset, c.kind, c.shave), c.expected);
    }
}

TEST(SizeDistributionPaths, LongNamesKeepTheirFirst242Bytes) {
    const std::string a242(242, 'a'), a250(250, 'a');
    EXPECT_EQ(CSDPathFor("/d/" + a242 + ".Int", 0, -1), "/d/" + a242 + ".MeanCSD");
    EXPECT_EQ(CSDPathFor("/d/" + a250 + ".Int", 0, -1), "/d/" + a242 + ".MeanCSD");
    EXPECT_EQ(CSDPathFor("/d/" + a250, 6, -1), "/d/" + a242 + ".Korvale");
    // The shave suffix counts toward the 242 bytes.
    EXPECT_EQ(CSDPathFor("/d/" + a250 + ".Int", 0, 12),
              "/d/" + std::string(233, 'a') + "_shave_12.MeanCSD");
    // A two-byte character straddling byte 242 is dropped whole.
    const std::string split = std::string(241, 'a') + "\xC3\xA9";
    EXPECT_EQ(CSDPathFor("/d/" + split + "b.Int", 0, -1),
              "/d/" + std::string(241, 'a') + ".MeanCSD");
}

// A region of four crystals read from "<dir>/run7.Int" (only the path is used).
struct CSDFixture {
    PrefStruct prefs = DefaultPrefs();
    RecordingHost host;
    TempDir dir;
    std::unique_ptr<Calculator> calc;
    std::unique_ptr<stringFile> dataset;
    std::unique_ptr<BoundingBox> region;
    Stats stats{true};

    CSDFixture() {
        prefs.numClassesMeanCSD = 4;
        prefs.numClassesMaxCSD = 4;
        prefs.numClassesLogCSD = 4;
        calc = std::make_unique<Calculator>(&host, &prefs);
        dataset = std::make_unique<stringFile>(false, dir.file("run7.Int"));
        region = std::make_unique<BoundingBox>();
        region->crystals = std::make_unique<CrystalArray>(10);
        region->crystals->sourcePath = dataset->getPath();
        region->crystals->description = "Test crystals";
        for (double r : {3.5, 1.0, 2.0, 0.5}) {
            Crystal xl;
            xl.r = r;
            xl.near = 0;
            region->crystals->PushXl(xl);
        }
        region->crystals->xls[0].near = 1;
        stats.meanRadius = 1.0;
        stats.maxRadius = 3.5;
        stats.maxNNRadius = 3.5;
        stats.totalVolume = 10;
        stats.numCrystals = 4;
        stats.numSizedCrystals = 4;
        stats.numValidPairs = 3;
        stats.meanNNRadius = 0.25;
    }
    std::vector<std::string> Lines(const std::string& name) const {
        std::vector<std::string> lines;
        std::istringstream in(TempDir::read(dir.file(name)));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(SizeDistributionFiles, MeanFileTextExactly) {
    CSDFixture f;
    DoMeanCumCSD(f.calc->context, f.stats, *f.region, -1);
    // Reference 3, n 4: k = trunc(4 r / 3). 3.5 -> 4 -> bin 0; 1.0 -> 1 -> bin
    // 3; 2.0 -> 2 -> bin 2; 0.5 -> 0 -> index 4, not binned. 4 counted.
    EXPECT_EQ(TempDir::read(f.dir.file("run7.MeanCSD")),
              "Korvale v1.0; Mean Cumulative CSD (CSD1)\n"
              "Test crystals\n"
              "Number of positive crystals:\t4\n"
              "Mean (x3.00) normalized size distribution data\n"
              "bin\tcum\tnoncum\n"
              "   0.00000\t  25.00000\t  25.00000\n"
              "   0.25000\t  25.00000\t   0.00000\n"
              "   0.50000\t  50.00000\t  25.00000\n"
              "   0.75000\t  75.00000\t  25.00000");
}

TEST(SizeDistributionFiles, EveryKindHasItsHeaderRowsAndShaveLabel) {
    struct Case {
        const char* file;
        void (*write)(const RunContext&, const Stats&, const BoundingBox&, short);
        short shave;
        std::vector<std::string> head;  // the lines before the rows
        std::size_t rows;
        std::string firstRow;
    };
    const Case cases[] = {
        {"run7_shave_2.MeanCSD",
         &DoMeanCumCSD,
         2,
         {"Korvale v1.0; Mean Cumulative CSD (CSD1); Shave iteration #2", "Test crystals",
          "Number of positive crystals:\t4", "Mean (x3.00) normalized size distribution data",
          "bin\tcum\tnoncum"},
         4,
         "   0.00000\t  25.00000\t  25.00000"},
        // maxRadius 3.5, n 4: 3.5 -> bin 1, 1.0 -> k 1 -> bin 3, 2.0 -> k 2 -> bin 2.
        {"run7.MaxCSD",
         &DoMaxCumCSD,
         -1,
         {"Korvale v1.0Max Cumulative CSD (CSD2)", "Test crystals",
          "Number of positive crystals:\t4", "Max normalized size distribution data",
          "bin\tcum\tnoncum"},
         4,
         "   0.00000\t   0.00000\t   0.00000"},
        {"run7.LogCSD",
         &DoLogCSD,
         -1,
         {"Korvale v1.0Log CSD (CSD3)", "Test crystals", "Number of positive crystals:\t4",
          "Logarithmic size distribution data", "bin\tpercent"},
         4,
         ""},
        // Every neighbour is crystal 0 or 1 (r 3.5 or 1.0): 3.5 / 0.07 -> 49, 1.0 -> 14.
        {"run7_shave_0.NNCSD",
         &DoNNCSD,
         0,
         {"Korvale v1.0Nearest-Neighbor CSD (CSD5); Shave iteration #0", "Test crystals",
          "Number of valid crystals:\t3", "Mean nearest neighbor size:\t0.250000",
          "Nearest-neighbor size distribution data", "bin\tpercent"},
         50,
         "   0.00000\t   0.00000"},
        {"run7.RegCSD",
         &DoRegCSD,
         -1,
         {"Korvale v1.0Regular CSD (CSD4)", "Test crystals", "Number of positive crystals:\t4",
          "Regular size distribution data, delta L = 0.100 cm", "bin\tpercent"},
         50,
         "   0.00000\t   0.00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CSDFixture f;
        c.write(f.calc->context, f.stats, *f.region, c.shave);
        auto lines = f.Lines(c.file);
        ASSERT_EQ(lines.size(), c.head.size() + c.rows);
        for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(lines[i], c.head[i]);
        if (!c.firstRow.empty()) {
            EXPECT_EQ(lines[c.head.size()], c.firstRow);
        }
    }
    // The regular rows step by w = maxRadius / 50 = 0.07; the last holds 3.5.
    CSDFixture f;
    DoRegCSD(f.calc->context, f.stats, *f.region, -1);
    auto lines = f.Lines("run7.RegCSD");
    EXPECT_EQ(lines[5 + 1], "   0.07000\t   0.00000");
    EXPECT_EQ(lines[5 + 49], "   3.43000\t  25.00000");
    // The nearest-neighbour file: three crystals have crystal 0 (r 3.5, bin
    // 49) as their neighbour and one has crystal 1 (r 1.0, bin 14).
    DoNNCSD(f.calc->context, f.stats, *f.region, -1);
    lines = f.Lines("run7.NNCSD");
    EXPECT_EQ(lines[6 + 14], "   0.98000\t  25.00000");
    EXPECT_EQ(lines[6 + 49], "   3.43000\t  75.00000");
}

TEST(SizeDistributionFiles, ZeroDivisorIsWrittenAsNan) {
    CSDFixture f;
    f.stats.numCrystals = 0;
    DoMaxCumCSD(f.calc->context, f.stats, *f.region, -1);
    auto lines = f.Lines("run7.MaxCSD");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], "   0.00000\t       nan\t       nan");
    // No neighbour anywhere and a mean that is not a number (whatever its sign).
    for (Crystal& xl : f.region->crystals->xls) xl.near = kNoNeighbour;
    f.stats.meanNNRadius = std::copysign(std::nan(""), -1.0);
    DoNNCSD(f.calc->context, f.stats, *f.region, -1);
    lines = f.Lines("run7.NNCSD");
    ASSERT_EQ(lines.size(), 56u);
    EXPECT_EQ(lines[3], "Mean nearest neighbor size:\tnan");
    EXPECT_EQ(lines[6 + 1], "   0.07000\t       nan");
}

}  // namespace
}  // namespace korvale
