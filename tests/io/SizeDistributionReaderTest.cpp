// The size-distribution reader reads back what the writers write, and names
// the file and line of a table that is not one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/Errors.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "io/SizeDistributionFiles.h"
#include "io/SizeDistributionReader.h"
#include "io/stringFile.h"
#include "stats/Stats.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

// Saves the same four bins as each kind in turn and reads them back, so the writer and the reader
// have to agree on header length, column count and the meaning of the first column.
TEST(SizeDistributionReader, ReadsBackEveryKindAsWritten) {
    PrefStruct prefs = DefaultPrefs();
    RecordingHost host;
    TempDir dir;
    RunContext context(&host, prefs);
    stringFile dataset(false, dir.file("run7.Int"));
    // The region stays without crystals because the bins are handed to SaveCSD directly. Its
    // source path must be the dataset's, since the reading side derives the file name from that
    // same path.
    BoundingBox region;
    region.crystals = std::make_unique<CrystalArray>(10);
    region.crystals->sourcePath = dataset.getPath();
    region.crystals->description = "Test crystals";
    // At most three decimals, so the five decimals of the files hold these values without loss.
    const std::vector<double> bins = {12.5, 0, 37.25, 50.125};
    const struct {
        short kind;
        // Used for the first column of the nearest-neighbour and regular kinds only; the others
        // divide the bin index by the number of bins.
        double width;
    } cases[] = {{kMeanCSDKind, 0},
                 {kMaxCSDKind, 0},
                 {kLogCSDKind, 0},
                 {kNNCSDKind, 0.07},
                 {kRegCSDKind, 0.05}};
    Stats stats{true};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SaveCSD(context, region, stats, -1, bins, c.kind, c.width);
        const SizeDistributionContents got =
            ReadSizeDistribution(CSDPathFor(dataset.getPath(), c.kind, -1), c.kind);
        EXPECT_EQ(got.description, "Test crystals");
        const bool cumulative = c.kind == kMeanCSDKind || c.kind == kMaxCSDKind;
        // Stops the test here on a wrong count, because columns 1 and 2 are indexed below.
        ASSERT_EQ(got.columns.size(), cumulative ? 3u : 2u);
        ASSERT_EQ(got.columns[0].size(), bins.size());
        double sum = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            // Bin 3 is expected at 3 x 0.07 = 0.21 for the nearest-neighbour kind, but at 3 / 4 =
            // 0.75 for the mean kind.
            const double x =
                (c.kind == kNNCSDKind || c.kind == kRegCSDKind) ? i * c.width : double(i) / 4;
            EXPECT_NEAR(got.columns[0][i], x, 1e-5);
            // Runs through 12.5, 12.5, 49.75 and 99.875; the zero bin repeats the sum before it.
            sum += bins[i];
            if (cumulative) {
                EXPECT_NEAR(got.columns[1][i], sum, 1e-5);
                EXPECT_NEAR(got.columns[2][i], bins[i], 1e-5);
            } else {
                EXPECT_NEAR(got.columns[1][i], bins[i], 1e-5);
            }
        }
    }
    // Not-a-number bins come back as not-a-number.
    SaveCSD(context, region, stats, -1, {std::nan(""), 1}, kRegCSDKind, 0.1);
    const auto nan =
        ReadSizeDistribution(CSDPathFor(dataset.getPath(), kRegCSDKind, -1), kRegCSDKind);
    // The bad value stays confined to its own row: the next one still reads as exactly 1.
    EXPECT_TRUE(std::isnan(nan.columns[1][0]));
    EXPECT_EQ(nan.columns[1][1], 1);
}

TEST(SizeDistributionReader, MalformedFilesNameTheFileAndLine) {
    TempDir dir;
    const struct {
        const char* text;
        short kind;
        const char* says;
    } cases[] = {
        {"", kRegCSDKind, "ends after line 0"},
        {"Something else\nd\nN\nT\nbin\tpercent\n", kRegCSDKind, "line 1 does not begin"},
        {"Korvale v1\nd\nN\nT\nbin\tcum\tnoncum\n   0.1\t1\n", kRegCSDKind,
         "line 5 is not the column names"},
        {"Korvale v1\nd\nN\nT\nbin\tpercent\n   0.1\t1\t2\n", kRegCSDKind, "line 6 holds 3 fields"},
        {"Korvale v1\nd\nN\nT\nbin\tpercent\n   0.1\tabc\n", kRegCSDKind,
         "line 6, column 2: \"abc\""},
        // The nearest-neighbour file has one count line more.
        {"Korvale v1\nd\nN\nT\nbin\tpercent\n", kNNCSDKind, "inside its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The name stays the same even for the nearest-neighbour case, as the expected layout
        // follows from the kind passed in.
        const std::string path = dir.write("bad.RegCSD", c.text);
        try {
            ReadSizeDistribution(path, c.kind);
            // Reached only if the reader accepts the malformed text. An exception of a type
            // unrelated to MessageError would not be caught below and would fail the test too.
            ADD_FAILURE() << "no error";
        } catch (const MessageError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace korvale
