// Holes files the run cannot use are refused, naming the holes file and the
// line, before any report is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProcess.h"
#include "CliFixture.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// A holes file of one or two holes: "number x y z r" lines.
std::string HolesFile(const std::vector<std::string>& holeLines) {
    std::string text = "Holes\nTest holes\nNumber of crystals:\t" +
                       std::to_string(holeLines.size()) + "\nTotal volume:\t27.0\n";
    for (const std::string& line : holeLines) text += line + "\n";
    return text;
}

TEST(HolesFile, AHoleOfNegativeRadiusIsRefused) {
    if (!fs::exists(testing::KorvaleBinary())) GTEST_SKIP() << "no korvale program";
    testing::TempDir dir;
    const std::string dataset = std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int";
    // The example is copied so that the run's report, granite.Korvale, lands in the temporary
    // directory, where each case looks for it.
    const std::string copy = dir.write("granite.Int", testing::TempDir::read(dataset));
    struct Case {
        const char* name;
        std::vector<std::string> holes;
        int status;
        std::string message;  // empty: none expected
    } cases[] = {
        {"negative",
         {"1\t1.5\t1.5\t1.5\t-0.2\t0\t1"},
         1,
         "line 5: hole line 1 has the negative radius -0.2."},
        {"second of two",
         {"1\t1.5\t1.5\t1.5\t0.2\t0\t1", "2\t0.5\t0.5\t0.5\t-1e-3\t0\t2"},
         1,
         "line 6: hole line 2 has the negative radius -0.001."},
        {"positive", {"1\t1.5\t1.5\t1.5\t0.2\t0\t1"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string holes = dir.write("holes.Int", HolesFile(c.holes));
        testing::ChildResult run = testing::RunKorvale(
            {"run", "--set", "numEnvelopeRuns=0", "--set", "MCReps=200", "--holes", holes, copy},
            dir);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (!c.message.empty()) {
            // The path is the one passed to --holes, so the message must blame that file and not
            // the dataset. The second case writes -1e-3 and expects -0.001: the message shows the
            // parsed number, not the text of the file.
            EXPECT_NE(run.err.find("Korvale Error: Cannot read the Integrate file \"" + holes +
                                   "\", " + c.message),
                      std::string::npos)
                << run.err;
        }
        EXPECT_EQ(fs::exists(dir.file("granite.Korvale")), c.status == 0);
        // A report left by one case would be taken for the next one's. Removing a file that is not
        // there is no error, so refused cases get past this too.
        fs::remove(dir.file("granite.Korvale"));
    }
}

}  // namespace
}  // namespace korvale
