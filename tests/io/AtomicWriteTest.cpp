#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "engine/Errors.h"
#include "io/AtomicWrite.h"
#include "io/stringFile.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::set<std::string> Names(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Temporary files of a report left by a killed writer are removed by the
// next write of that report; one that a live writer holds locked is not, and
// neither is a temporary file of another report.
TEST(AtomicWrite, StaleTemporariesGoLiveOnesStay) {
    TempDir dir;
    const std::string path = dir.file("run7.Korvale");
    dir.write("run7.Korvale.tmp~", "left by an older version");
    dir.write("run7.Korvale.tmp~Ab3xYz", "left by a killed process");
    dir.write("run8.Korvale.tmp~Ab3xYz", "another report's");
    const std::string live = dir.write("run7.Korvale.tmp~Live01", "being written");
    int held = open(live.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(WriteFileAtomically(path, "new results"), "");
    EXPECT_EQ(TempDir::read(path), "new results");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"run7.Korvale", "run7.Korvale.tmp~Live01",
                                                 "run8.Korvale.tmp~Ab3xYz"}));
    close(held);
}

TEST(AtomicWrite, FailuresNameTheReasonAndLeaveNothing) {
    TempDir dir;
    fs::create_directory(dir.path() / "taken.Korvale");
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.file("taken.Korvale"), "Is a directory"},
        {dir.file("missing/run.Korvale"), "No such file or directory"},
        {dir.file(std::string(256, 'n')), "File name too long"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteFileAtomically(c.path, "x"), c.reason) << c.path;
        EXPECT_EQ(Names(dir), std::set<std::string>{"taken.Korvale"}) << c.path;
    }
    EXPECT_EQ(WriteFailureText("/d/r.Korvale", "Is a directory"),
              "Cannot write the file \"/d/r.Korvale\": Is a directory.");
}

// A name near the limit still gets a temporary file that can be named.
TEST(AtomicWrite, LongNamesKeepTheirTemporaryWithinTheLimit) {
    TempDir dir;
    const std::string path = dir.file(std::string(250, 'l'));
    EXPECT_LE(TemporaryPrefix(path).size() + 6, 255u);
    EXPECT_EQ(WriteFileAtomically(path, "long"), "");
    EXPECT_EQ(TempDir::read(path), "long");
    EXPECT_EQ(Names(dir).size(), 1u);
}

TEST(AtomicWrite, TheLineFileReportsAFailedWriteAndNeverWritesHalfAFile) {
    TempDir dir;
    fs::create_directory(dir.path() / "taken.Korvale");
    {
        stringFile out(true, dir.file("taken.Korvale"));
        out.putOneLine("results");
        try {
            out.writeOrThrow();
            ADD_FAILURE() << "no error";
        } catch (const MessageError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot write the file \"" +
                                                 dir.file("taken.Korvale") + "\": Is a directory.");
        }
    }
    // A writer left by an exception does not leave its half-done text behind.
    try {
        stringFile out(true, dir.file("half.Korvale"));
        out.putOneLine("first half");
        throw std::runtime_error("stage failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(dir.file("half.Korvale")));
    // A direct-mode file that cannot be created says why.
    stringFile log(true, dir.file("missing/log.txt"), true);
    log.putOneLine("lost\n");
    EXPECT_EQ(log.writeError, "No such file or directory");
    EXPECT_THROW(log.writeOrThrow(), MessageError);
}

}  // namespace
}  // namespace korvale
