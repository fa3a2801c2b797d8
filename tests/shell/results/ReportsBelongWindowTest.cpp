// The results window shows G, F and J only from the .GFJ file of the same
// run; one an earlier run left beside the results is named and left out.
#include <gtest/gtest.h>

#include <QLabel>
#include <fstream>
#include <regex>

#include "OpenResults.h"
#include "ResultsFixture.h"
#include "io/ResultsReader.h"
#include "shell/results/CurvesTab.h"
#include "shell/results/ResultsOpener.h"
#include "shell/results/ResultsWindow.h"

namespace korvale {
namespace {

using testing::ResultsFixture;

TEST(ResultsWindowSideFiles, AnotherRunsDistanceFunctionsAreLeftOutAndNamed) {
    ResultsFixture files;
    files.distanceFunctions = true;
    const std::string results = files.analyse("granite_prism");
    ASSERT_FALSE(results.empty());
    const std::string gfj = files.dir.file("granite_prism.GFJ");
    testing::TempDir recentDir;
    ResultsOpener opener(QString::fromStdString(recentDir.file("recent.ini")));
    ResultsWindow* w = testing::OpenNow(opener, {QString::fromStdString(results)});
    ASSERT_NE(w, nullptr);
    CurvesTab* tab = w->curvesTab();
    EXPECT_EQ(tab->views().size(), 11u);

    // The same file as if written with other results.
    const std::string text = testing::TempDir::read(gfj);
    std::ofstream(gfj, std::ios::binary) << std::regex_replace(
        text, std::regex("# Results:\t[0-9a-f]{16}"), "# Results:\t0123456789abcdef");
    tab->show(ReadResultsFile(results));
    EXPECT_EQ(tab->views().size(), 8u);
    EXPECT_FALSE(tab->distanceNoteLabel()->isHidden());
    const std::string note = tab->distanceNoteLabel()->text().toStdString();
    EXPECT_NE(note.find("G, F and J are not shown: granite_prism.GFJ is left out: it was written "
                        "by run "),
              std::string::npos)
        << note;
    w->close();
}

}  // namespace
}  // namespace korvale
