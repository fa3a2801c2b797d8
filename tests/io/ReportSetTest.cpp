#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/Errors.h"
#include "io/DatasetReports.h"
#include "io/ReportSet.h"
#include "io/stringFile.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reports written through stringFile while a set collects stay temporaries
// until the commit; a set left without one leaves the old files alone.
TEST(ReportSet, NothingIsReplacedBeforeTheCommit) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        TempDir dir;
        dir.write("g.Korvale", "old results");
        {
            ReportSet set(ReportJournalPath(dir.file("g.Int")));
            {
                ReportSet::Collecting collecting(set);
                for (const char* name : {"g.Korvale", "g.NNCSD", "g.NNCSD"}) {
                    stringFile out(true, dir.file(name));
                    out.putOneLine(std::string("new ") + name);
                    out.writeOrThrow();
                }
            }
            EXPECT_EQ(set.size(), 2u);  // the second g.NNCSD replaced the first
            EXPECT_EQ(TempDir::read(dir.file("g.Korvale")), "old results");
            EXPECT_FALSE(fs::exists(dir.file("g.NNCSD")));
            if (commit) set.Commit();
        }
        if (commit) {
            EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"g.Korvale", "g.NNCSD"}));
            EXPECT_EQ(TempDir::read(dir.file("g.NNCSD")), "new g.NNCSD");
        } else {
            EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"g.Korvale"});
            EXPECT_EQ(TempDir::read(dir.file("g.Korvale")), "old results");
        }
    }
}

// A folder where a report goes fails the commit before the first rename.
TEST(ReportSet, AFolderInTheWayStopsTheCommitBeforeAnyRename) {
    TempDir dir;
    dir.write("g.Korvale", "old results");
    fs::create_directory(dir.file("g.RegCSD"));
    ReportSet set;
    EXPECT_EQ(set.Stage(dir.file("g.Korvale"), "new"), "");
    EXPECT_EQ(set.Stage(dir.file("g.RegCSD"), "new"), "");
    try {
        set.Commit();
        ADD_FAILURE() << "the commit went through";
    } catch (const MessageError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write the file \"" + dir.file("g.RegCSD") + "\": Is a directory.");
    }
    EXPECT_EQ(TempDir::read(dir.file("g.Korvale")), "old results");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"g.Korvale", "g.RegCSD"}));
    EXPECT_EQ(set.Stage(dir.file(std::string(256, 'n')), "x"), "File name too long");
}

// A kill during the renaming leaves the journal and the temporaries not yet
// renamed; the next run on the dataset finishes the renaming from it before
// it clears stale temporaries, and a journal naming what is gone is removed.
TEST(ReportSet, TheNextRunFinishesAnInterruptedRenaming) {
    TempDir dir;
    const std::string dataset = dir.write("g.Int", "dataset");
    dir.write("g.Korvale", "new results");  // renamed before the kill
    dir.write("g.NNCSD", "old nn");
    const std::string tmp = dir.write("g.NNCSD.tmp~AbC123", "new nn");
    const std::string gone = dir.file("g.GFJ.tmp~zzzzzz");
    std::string journal;
    for (const std::string& pair :
         {tmp + '\0' + dir.file("g.NNCSD"), gone + '\0' + dir.file("g.GFJ")})
        journal += pair + '\0';
    std::ofstream(ReportJournalPath(dataset), std::ios::binary) << journal;
    RemoveStaleReportTemporaries(dataset);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"g.Int", "g.Korvale", "g.NNCSD"}));
    EXPECT_EQ(TempDir::read(dir.file("g.NNCSD")), "new nn");
}

TEST(ReportSet, ASignalEndsAtOnceWhenNothingIsRenamed) {
    EXPECT_FALSE(DeferExitWhileRenaming(130));
}

}  // namespace
}  // namespace korvale
