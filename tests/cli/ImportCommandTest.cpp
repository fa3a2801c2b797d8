// `korvale import` and the tables `korvale run` imports first: where the file
// lands, what is printed, that nothing is replaced or half-written, and the
// exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "CliFixture.h"
#include "support/Text.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::testing::CliTest;
using korvale::testing::Contains;
using korvale::testing::Invocation;
using korvale::testing::Invoke;
using korvale::testing::TempDir;

// A MorphoLibJ table of n objects on a jittered grid in a 3 mm cube (calibrated, in mm).
std::string MorphoTable(int n) {
    std::string text = "Label,Volume,Centroid.X,Centroid.Y,Centroid.Z\n";
    for (int i = 1; i <= n; ++i) {
        // The grid fills x first, then y, then z, in steps of 0.6 with 25 objects to a layer:
        // object 60 gets gx 4, gy 1, gz 2. With the offsets added, centroids stay inside the cube
        // up to n = 125; object 126 would start a sixth layer at z 3.3.
        const int gx = (i - 1) % 5, gy = (i - 1) / 5 % 5, gz = (i - 1) / 25;
        char line[160];
        // Object 2 becomes "2,0.000700,0.9260,0.3220,0.3340". The volume is always eight
        // characters wide, which the bad-input test relies on when it cuts one out.
        std::snprintf(line, sizeof line, "%d,%.6f,%.4f,%.4f,%.4f\n", i, 0.0005 + 0.0001 * (i % 8),
                      0.3 + 0.6 * gx + 0.013 * (i % 7), 0.3 + 0.6 * gy + 0.011 * (i % 5),
                      0.3 + 0.6 * gz + 0.017 * (i % 3));
        text += line;
    }
    return text;
}

class ImportCommand : public CliTest {
  protected:
    TempDir dir;
};

TEST_F(ImportCommand, WritesBesideTheSourceAndNeverReplacesWithoutForce) {
    const std::string source = dir.write("grains.csv", MorphoTable(10));
    const std::string out = dir.file("grains.Int");
    Invocation first = Invoke({"import", source, "--unit", "mm"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(Contains(first.out, "MorphoLibJ Analyze Regions 3D table")) << first.out;
    EXPECT_TRUE(Contains(first.out, "Wrote " + out + ": 10 crystals")) << first.out;
    EXPECT_TRUE(Contains(first.out, "Region: the convex hull")) << first.out;
    const std::string written = TempDir::read(out);
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(written.rfind("Korvale import of grains.csv\n", 0), 0u);

    // The unit differs from the first import, so a file replaced by mistake would not match the
    // bytes kept in written, and the forced import below can be seen to have taken effect.
    Invocation again = Invoke({"import", source, "--unit", "um"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "exists already; give --force")) << again.err;
    EXPECT_EQ(TempDir::read(out), written);
    EXPECT_EQ(Invoke({"import", source, "--unit", "um", "--force"}).status, 0);
    EXPECT_NE(TempDir::read(out), written);

    const std::string other = dir.file("other.Int");
    EXPECT_EQ(Invoke({"import", source, "--unit", "mm", "--out", other, "--quiet"}).out, "");
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(ImportCommand, BadInputWritesNothingAndSaysWhere) {
    // Status 1 goes with a table that cannot be imported as given, 2 with an option value that is
    // refused.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--unit", "mm"}, 1, "row 3, column 2 \"Volume\": \"big\" is not a number"},
        {{}, 1, "does not say its unit; give it with --unit"},
        {{"--unit", "furlong"}, 2, "--unit furlong: use um, mm, cm or m"},
        {{"--unit", "mm", "--voxel-size", "1,2"},
         2,
         "--voxel-size 1,2: expected one size or three"},
        {{"--unit", "mm", "--region", "cube"}, 2, "--region"},
    };
    std::string table = MorphoTable(3);
    // Skips the three characters of the match and swaps the eight of object 2's volume, 0.000700,
    // for a word. The header is row 1, so object 2 is row 3, as the first case's message says.
    table.replace(table.find("\n2,") + 3, 8, "big");
    const std::string source = dir.write("bad.csv", table);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"import", source};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Invocation run = Invoke(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        // The cases share one directory, so a file written by one would also fail those after it.
        EXPECT_FALSE(fs::exists(dir.file("bad.Int")));
    }
    Invocation missing = Invoke({"import", dir.file("none.csv"), "--unit", "mm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "none.csv: no such file")) << missing.err;
}

TEST_F(ImportCommand, RunImportsATableBesideItAndAnalysesIt) {
    const std::string source = dir.write("grains.csv", MorphoTable(60));
    // The source stands last so that the refused run below can swap it through back() and keep the
    // other options.
    const std::vector<std::string> run = {"run",   "--set",      "numEnvelopeRuns=0",
                                          "--set", "MCReps=500", "--unit",
                                          "mm",    "--quiet",    source};
    Invocation first = Invoke(run);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fs::exists(dir.file("grains.Int")));
    EXPECT_TRUE(fs::exists(dir.file("grains.Korvale")));
    // A second run replaces its own import; a file another program wrote stays.
    EXPECT_EQ(Invoke(run).status, 0);
    // The file sits where importing other.csv would write, so the run must refuse, and its text
    // must come through unchanged.
    const std::string foreign = dir.write("other.Int", "not an import\n");
    const std::string second = dir.write("other.csv", MorphoTable(60));
    std::vector<std::string> again = run;
    again.back() = second;
    Invocation refused = Invoke(again);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "other.Int: exists already")) << refused.err;
    EXPECT_EQ(TempDir::read(foreign), "not an import\n");
}

}  // namespace
}  // namespace korvale
