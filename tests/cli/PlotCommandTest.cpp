/*
 * Runs `plot` through Invoke and judges it by its exit status, its error text and the images it
 * leaves. PNG files are read back with QImage, so panel counts show up as image sizes and drawn
 * curves as counts of coloured pixels. Status 2 stands for a command line that is refused, 1 for a
 * file that cannot be read, used or written. Tests that need a broken or neighbouring input build
 * it in a TempDir from kSmall, which itself is only read.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "CliFixture.h"
#include "support/Text.h"

namespace korvale {
namespace {

using korvale::testing::Invoke;
using korvale::testing::TempDir;

const std::string kSmall = std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";

using korvale::testing::Contains;

TEST(Plot, DrawsThePanelsAskedFor) {
    TempDir dir;
    const std::string out = dir.file("curves.png");
    auto r = Invoke({"plot", kSmall, "--out", out, "--curves", "L,PCF,MCF", "--size", "800x600"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    QImage image(QString::fromStdString(out));
    // This also proves that the file decodes: a QImage that failed to load is null and has size 0
    // x 0.
    EXPECT_EQ(image.size(), QSize(800, 600));

    // By default all eight curves, 520 x 380 pixels a panel in a 4 x 2 grid.
    r = Invoke({"plot", kSmall, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The path is the one of the 800x600 image above, so an old file left in place would fail
    // here.
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(4 * 520, 2 * 380));

    // The ending of --out picks the format. For these two only the status and the presence of a
    // file are checked, not the content.
    for (const char* name : {"curves.svg", "curves.pdf"}) {
        r = Invoke({"plot", kSmall, "--out", dir.file(name), "--curves", "Lgd"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(name)));
    }
    // The Qt application lives only while `plot` runs.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(Plot, ErrorsAndUsage) {
    TempDir dir;
    const std::string png = dir.file("c.png");
    std::string small = TempDir::read(kSmall);
    // Keeps everything before the section's heading, so the file still reads as results but has no
    // curves to draw.
    const std::string noCF = dir.write(
        "nocf.Korvale", small.substr(0, small.find("\n============ Begin Correlation Functions")));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // "0x600" has the right form but no width, and "800x600px" has text after a valid size: both
    // must be refused, not read in part.
    const Case cases[] = {
        {{"plot", kSmall}, 2, "--out"},
        {{"plot", kSmall, "--out", dir.file("c.gif")}, 2, "must end in .png, .svg or .pdf"},
        {{"plot", kSmall, "--out", png, "--curves", "L,K"}, 2, "unknown curve \"K\""},
        {{"plot", kSmall, "--out", png, "--size", "800"}, 2, "WxH"},
        {{"plot", kSmall, "--out", png, "--size", "0x600"}, 2, "WxH"},
        {{"plot", kSmall, "--out", png, "--size", "800x600px"}, 2, "WxH"},
        {{"plot", dir.file("none.Korvale"), "--out", png}, 1, "none.Korvale: cannot be opened"},
        {{"plot", noCF, "--out", png}, 1, "nocf.Korvale: has no correlation functions"},
        {{"plot", kSmall, "--out", dir.file("no/folder/c.png")}, 1, "cannot be written"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto r = Invoke(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    }
    // No row may succeed, so one look after the loop covers every row that names this path.
    EXPECT_FALSE(std::filesystem::exists(png));
}

// Pixels of a colour: the observed curves' blue, the second estimates' orange.
int PixelsNear(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // All three channels must be within 39 of the colour, which still counts slightly
            // blended edge pixels. For the blue (31, 78, 156) red may reach 70, for the orange
            // (200, 90, 0) it starts at 161, so no pixel counts for both.
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

// G, F and J come from the .GFJ file beside the results: on request, and by
// default after the eight curves when the file is there.
TEST(Plot, DistanceFunctionsFromTheFileBesideTheResults) {
    TempDir dir;
    // The .GFJ file is looked for beside the results under the same stem, so a copy in an own
    // folder lets the test decide whether it exists.
    const std::string results = dir.write("small.Korvale", TempDir::read(kSmall));
    const std::string png = dir.file("gfj.png");
    auto r = Invoke({"plot", results, "--out", png, "--curves", "G"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, dir.file("small.GFJ") + ": no such file")) << r.err;
    EXPECT_TRUE(Contains(r.err, "--distance-functions")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(png));
    // Without the file the default is the eight curves, as before.
    r = Invoke({"plot", results, "--out", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(4 * 520, 2 * 380));

    dir.write("small.GFJ", TempDir::read(std::string(KORVALE_TEST_DATA) + "/gfj/limits.GFJ"));
    r = Invoke({"plot", results, "--out", png, "--curves", "G,F,J"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const std::string bytes = TempDir::read(png);
    // QImage can recognise other formats by their content, so the PNG signature itself is
    // compared.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const QImage image(QString::fromStdString(png));
    // Three panels go into a 2 x 2 grid with one cell empty.
    EXPECT_EQ(image.size(), QSize(2 * 520, 2 * 380));
    EXPECT_GT(PixelsNear(image, QColor(0x1f, 0x4e, 0x9c)), 100);  // G_rs, F_rs, J_rs
    EXPECT_GT(PixelsNear(image, QColor(0xc8, 0x5a, 0x00)), 100);  // G_han, F_cs

    r = Invoke({"plot", results, "--out", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(4 * 520, 3 * 380));  // 11 panels

    // A broken file is reported wherever its charts are drawn, but not read
    // for curves that do not need it.
    dir.write("small.GFJ", "# Dataset:\tsmall.Int\nr\tG_rs\n0\t0\n0.1\n");
    r = Invoke({"plot", results, "--out", png});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, dir.file("small.GFJ") + ": line 4: a row has 1 columns")) << r.err;
    r = Invoke({"plot", results, "--out", png, "--curves", "L"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Plot, HelpExplainsEveryOption) {
    const auto r = Invoke({"plot", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part :
         {"RESULTS", "--out", ".png, .svg or .pdf", "--curves", "--size", "WxH", "envelope",
          "Poisson", "L, Lgd, PCF, PCFgd, MCF, MCF3, MCFgd and MCF3gd", "G, F and J", "NAME.GFJ",
          "r in cm", "Exit status"})
        EXPECT_TRUE(Contains(r.out, part)) << part;
    // The general help must list the subcommands too.
    const auto top = Invoke({"--help"});
    EXPECT_TRUE(Contains(top.out, "export"));
    EXPECT_TRUE(Contains(top.out, "plot"));
}

}  // namespace
}  // namespace korvale
