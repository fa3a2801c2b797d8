// A whole `korvale run` of a dataset with more crystals than 16-bit numbers
// hold: the results file's counts and crystal table, and the simulation and
// shaved Integrate files it writes, read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "core/Format.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "io/IntegrateReader.h"
#include "io/ResultsReader.h"
#include "io/stringFile.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

using korvale::testing::CliTest;
using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::Lines;
using korvale::testing::TempDir;

constexpr int kCount = 40000;

// Crystal k (from 0) on a 35 x 35 x 35 grid of 0.3 cm with a small jitter,
// radii 0.03 - 0.07 cm: no two spheres touch, so every crystal stays.
Point3DFloat Centre(int k) {
    auto jitter = [](int v) { return 0.0008 * ((v * 7919) % 101) - 0.04; };
    return {0.15 + 0.3 * (k % 35) + jitter(k), 0.15 + 0.3 * (k / 35 % 35) + jitter(k + 1),
            0.15 + 0.3 * (k / 1225) + jitter(k + 2)};
}

std::string Dataset() {
    std::string text = "Korvale large dataset\nMeasured test crystals\nNumber of crystals:\t" +
                       std::to_string(kCount) +
                       "\nTotal volume:\t1157.625\nBounds:\t0\t0\t0\t10.5\t10.5\t10.5\n";
    for (int k = 0; k < kCount; ++k) {
        const Point3DFloat c = Centre(k);
        text += FormatC("%d\t%.5f\t%.5f\t%.5f\t%.5f\t%d\t%d\n", k + 1, c.x, c.y, c.z,
                        0.03 + 0.005 * (k % 9), k % 100, k + 1);
    }
    return text;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
    return out;
}

class LargeDataset : public CliTest {
  protected:
    TempDir dir;
    std::string dataset = dir.write("large.Int", Dataset());

    // The crystals of an Integrate file the run wrote, read back.
    std::size_t ReadBack(const std::string& path, std::int32_t* stated) {
        PrefStruct prefs = DefaultPrefs();
        korvale::testing::RecordingHost host;
        Calculator engine(&host, &prefs);
        stringFile input(false, path);
        BoundingBox region = ReadRegion(engine.context, input);
        *stated = region.crystals->statedCount;
        return region.crystals->size();
    }
};

TEST_F(LargeDataset, RunWritesItsCountsAndEveryCrystalAndItsFilesReadBack) {
    Invocation run = Invoke({"run", "--quiet", "--set", "numEnvelopeRuns=2", "--set",
                             "outputCrystals=YES", "--save-simulations", dataset});
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> report = Lines(TempDir::read(dir.file("large.Korvale")));
    auto value = [&](const std::string& label) -> std::string {
        for (const std::string& line : report)
            if (line.rfind(label + "\t", 0) == 0) return line.substr(label.size() + 1);
        return "(missing)";
    };
    EXPECT_EQ(value("Number of crystals:"), "40000");
    EXPECT_EQ(value("NumXlsUsed in L/PCF/MCF:"), "40000");

    // The crystal table: one row per crystal, numbered in order, each with
    // the index of its true nearest neighbour, past 32767 too.
    std::size_t row = 0;
    while (row < report.size() && report[row] != "============ Begin Crystal Dataset ============")
        ++row;
    row += 2;  // the table's header line
    ASSERT_LT(row + kCount, report.size());
    EXPECT_EQ(report[row + kCount], "============ End Crystal Dataset ============");
    int wrongNumbers = 0, wrongNeighbours = 0;
    for (int k = 0; k < kCount; ++k) {
        const std::vector<std::string> f = Fields(report[row + static_cast<std::size_t>(k)]);
        ASSERT_EQ(f.size(), 13u) << report[row + static_cast<std::size_t>(k)];
        if (f[0] != std::to_string(k) || f[8] != std::to_string(k + 1)) ++wrongNumbers;
        // Checked by a full scan for a sample, most of it past the 16-bit range.
        if (k % (k > 32767 ? 11 : 997) != 0) continue;
        const int near = std::atoi(f[9].c_str());
        int best = -1;
        double bestDist = 1e300;
        for (int j = 0; j < kCount; ++j) {
            if (j == k) continue;
            const double d = Centre(k).Distance(Centre(j));
            if (d < bestDist) bestDist = d, best = j;
        }
        const double stated = std::strtod(f[10].c_str(), nullptr);
        // A crystal by the border may have the border as its nearest.
        if (near != best && !(near == 0 && stated < bestDist)) ++wrongNeighbours;
    }
    EXPECT_EQ(wrongNumbers, 0);
    EXPECT_EQ(wrongNeighbours, 0);

    // The results reader takes the whole table back.
    const ResultsData data = ReadResultsFile(dir.file("large.Korvale"));
    EXPECT_EQ(data.correlation.numXlsUsed, kCount);
    ASSERT_EQ(data.crystals.rowCount(), static_cast<std::size_t>(kCount));
    const int nColumn = data.crystals.find("n"), nearColumn = data.crystals.find("near");
    ASSERT_GE(nColumn, 0);
    ASSERT_GE(nearColumn, 0);
    EXPECT_EQ(data.crystals.columns[static_cast<std::size_t>(nColumn)].back(), kCount - 1);
    const std::vector<double>& nearValues =
        data.crystals.columns[static_cast<std::size_t>(nearColumn)];
    EXPECT_GT(*std::max_element(nearValues.begin(), nearValues.end()), 32767);

    // The simulations hold as many crystals as the primitive did.
    std::int32_t stated = 0;
    for (const char* sim : {"large_Sim_1.Int", "large_Sim_2.Int"}) {
        const std::size_t read = ReadBack(dir.file(sim), &stated);
        EXPECT_GT(read, 32767u) << sim;
        EXPECT_EQ(read, static_cast<std::size_t>(stated)) << sim;
    }
}

TEST_F(LargeDataset, ShavedDatasetsAreSavedWholeAndReadBack) {
    Invocation run =
        Invoke({"run", "--quiet", "--set", "doShave=YES", "--set", "ShaveSave=YES", "--set",
                "shaveIncrement=10", "--set", "keepAspectRatios=NO", dataset});
    ASSERT_EQ(run.status, 0) << run.err;
    std::int32_t stated = 0;
    EXPECT_EQ(ReadBack(dir.file("large_shave_0.Int"), &stated), static_cast<std::size_t>(kCount));
    EXPECT_EQ(stated, kCount);
    // The first trimmed step (10 % off one axis) still holds more crystals
    // than 16-bit numbers allow.
    const std::size_t step1 = ReadBack(dir.file("large_shave_1.Int"), &stated);
    EXPECT_GT(step1, 32767u);
    EXPECT_LT(step1, static_cast<std::size_t>(kCount));
    EXPECT_EQ(step1, static_cast<std::size_t>(stated));
}

}  // namespace
}  // namespace korvale
