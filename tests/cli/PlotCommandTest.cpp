#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <filesystem>

#include "CliFixture.h"

namespace korvale {
namespace {

using korvale::testing::Invoke;
using korvale::testing::TempDir;

const std::string kSmall = std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Plot, DrawsThePanelsAskedFor) {
    TempDir dir;
    const std::string out = dir.file("curves.png");
    auto r = Invoke({"plot", kSmall, "--out", out, "--curves", "L,PCF,MCF", "--size", "800x600"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    QImage image(QString::fromStdString(out));
    EXPECT_EQ(image.size(), QSize(800, 600));

    // By default all eight curves, 520 x 380 pixels a panel in a 4 x 2 grid.
    r = Invoke({"plot", kSmall, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(4 * 520, 2 * 380));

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
    const std::string noCF = dir.write(
        "nocf.Korvale", small.substr(0, small.find("\n============ Begin Correlation Functions")));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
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
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(Plot, HelpExplainsEveryOption) {
    const auto r = Invoke({"plot", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part :
         {"RESULTS", "--out", ".png, .svg or .pdf", "--curves", "--size", "WxH", "envelope",
          "Poisson", "L, Lgd, PCF, PCFgd, MCF, MCF3, MCFgd and MCF3gd", "Exit status"})
        EXPECT_TRUE(Contains(r.out, part)) << part;
    const auto top = Invoke({"--help"});
    EXPECT_TRUE(Contains(top.out, "export"));
    EXPECT_TRUE(Contains(top.out, "plot"));
}

}  // namespace
}  // namespace korvale
