// A side file is read with a results file only when it belongs to the same
// run: by the stamp (run identifier and the results' digest) or, for a file
// without one, by what both record.
#include <gtest/gtest.h>

#include <string>

#include "io/DistanceFunctionsFile.h"
#include "io/DistanceFunctionsReader.h"
#include "io/ReportStamp.h"
#include "io/ResultsReader.h"
#include "stats/DistanceFunctions.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::TempDir;

// Builds in memory the part of a results file that the pairing looks at; no results file is
// written. The path places the results in the folder where run7.GFJ is looked for, and `runs`
// becomes the setting that a side file's "# Simulations:" line is compared with.
ResultsData Results(const TempDir& dir, const std::string& digest, int runs) {
    ResultsData r;
    r.path = dir.file("run7.Korvale");
    r.dataset = "run7.Int";
    r.digest = digest;
    r.parameters = {{"numEnvelopeRuns", std::to_string(runs)}};
    return r;
}

// Writes run7.GFJ over any earlier one, with two distances and curves of the same length. An empty
// `digest` stands for a run that wrote no results file.
void WriteSideFile(const TempDir& dir, const RunIdentity& run, const std::string& digest) {
    DistanceFunctionResults gfj;
    gfj.r = {0, 0.5};
    for (auto& curve : gfj.measured) curve = {0, 0.5};
    WriteDistanceFunctionsFile(dir.file("run7.GFJ"), gfj,
                               {"run7.Int", "Korvale v9", -1, false, 95, run, digest});
}

// The last argument replaces the "# " put before each line, so an empty one gives bare lines. An
// empty digest is written as "none" and not as an empty field.
TEST(ReportStamp, TheStampNamesTheRunAndTheResultsItWasWrittenWith) {
    const RunIdentity run{"20270103T080655Z-5f3a9c1e", "2027-01-03T08:06:55Z"};
    EXPECT_EQ(RunStampLines(run, "00ff"),
              (std::vector<std::string>{"# Run:\t20270103T080655Z-5f3a9c1e",
                                        "# Started:\t2027-01-03T08:06:55Z", "# Results:\t00ff"}));
    EXPECT_EQ(RunStampLines(run, "", "")[2], "Results:\tnone");
}

// The digest decides the pairing: the same one is read and leaves `leftOut` empty, while a
// different or absent one refuses the file and gives the reason.
TEST(ReportStamp, AStampedSideFileIsReadOnlyWithTheResultsOfItsRun) {
    TempDir dir;
    const RunIdentity run{"20270103T080655Z-5f3a9c1e", "2027-01-03T08:06:55Z"};
    WriteSideFile(dir, run, "1111222233334444");
    std::string leftOut;
    EXPECT_TRUE(ReadDistanceFunctionsBeside(Results(dir, "1111222233334444", 0), &leftOut));
    EXPECT_EQ(leftOut, "");

    // Newer results beside the file of an earlier run.
    EXPECT_FALSE(ReadDistanceFunctionsBeside(Results(dir, "aaaabbbbccccdddd", 0), &leftOut));
    EXPECT_EQ(leftOut,
              "run7.GFJ is left out: it was written by run 20270103T080655Z-5f3a9c1e (started "
              "2027-01-03T08:06:55Z) with other results (digest 1111222233334444, these results "
              "aaaabbbbccccdddd)");

    // A run that wrote no results file.
    WriteSideFile(dir, run, "");
    // These results carry the digest that was accepted above, but the side file has been rewritten
    // without one, so it must now be refused.
    EXPECT_FALSE(ReadDistanceFunctionsBeside(Results(dir, "1111222233334444", 0), &leftOut));
    EXPECT_NE(leftOut.find("with no results file"), std::string::npos) << leftOut;
}

// Without a stamp, only what the side file states can rule it out. The first case states nothing
// and is read, while a differing simulation count or dataset, or a shave step beside results for
// the whole dataset, is refused.
TEST(ReportStamp, AnUnstampedSideFileIsPairedByWhatBothRecord) {
    TempDir dir;
    struct Case {
        const char* file;
        int runs;
        const char* leftOut;
    };
    // An empty last field means the file must be read; otherwise it is the exact reason expected.
    const Case cases[] = {
        {"r\tG_rs\n0\t0\n", 20, ""},
        {"# Dataset:\trun7.Int\n# Simulations:\t20\nr\tG_rs\n0\t0\n", 20, ""},
        {"# Dataset:\trun7.Int\n# Simulations:\t7\nr\tG_rs\n0\t0\n", 20,
         "run7.GFJ is left out: it holds 7 simulations, the results 20: it is from another run"},
        {"# Dataset:\tother.Int\nr\tG_rs\n0\t0\n", 20,
         "run7.GFJ is left out: it is for the dataset other.Int, the results for run7.Int"},
        {"# Shave iteration:\t2\nr\tG_rs\n0\t0\n", 20,
         "run7.GFJ is left out: it is for shave step 2, the results for the dataset as a whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write("run7.GFJ", c.file);
        std::string leftOut;
        // The digest "x" plays no part in the outcome, since none of these files records a digest
        // to compare it with.
        const bool read =
            ReadDistanceFunctionsBeside(Results(dir, "x", c.runs), &leftOut).has_value();
        EXPECT_EQ(read, std::string(c.leftOut).empty());
        EXPECT_EQ(leftOut, c.leftOut);
    }
}

}  // namespace
}  // namespace korvale
