// With a results viewer installed, a completed run shows its results instead
// of quitting, and results files handed to the program go to the viewer.
#include <gtest/gtest.h>

#include <QFile>

#include "ShellTestSupport.h"
#include "shell/ProgressController.h"
#include "shell/SettingsWindow.h"

namespace korvale {
namespace {

// Sends results files to a viewer callback set on the controller, both after a run and through
// openFiles, and checks which files and which holes path arrive. The callback appends to shown and
// holes during the test, so the tests compare whole lists, and a file passed twice or a second
// call would fail them.
class ResultsHandoverTest : public ::testing::Test, public testing::ControllerFixture {
  protected:
    void SetUp() override {
        controller->setResultsViewer([this](const QStringList& files, const QString& holesPath) {
            shown << files;
            holes << holesPath;
            return true;
        });
    }
    QStringList shown;
    QStringList holes;  // one per call
};

// Nothing writes b.Korvale, so a list made from the dataset names alone would hold two files and
// fail the comparison.
TEST_F(ResultsHandoverTest, ACompletedRunShowsTheResultsItWrote) {
    const QString a = existing("a.Int");
    const QString b = existing("b.Int");
    // The engine wrote results for a only.
    engine.body = [this](Host&, const std::vector<std::string>&, const std::string&) {
        QFile f(QString::fromStdString(dir.file("a.Korvale")));
        return f.open(QIODevice::WriteOnly);
    };
    begin({a, b});
    ASSERT_TRUE(testing::WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(shown, QStringList{QString::fromStdString(dir.file("a.Korvale"))});
    EXPECT_EQ(holes, QStringList{QString()});
    // A request to quit could come after the run is reported finished, so the event loop turns for
    // another 100 ms before the count is compared with 0.
    testing::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(quitRequests, 0);
    EXPECT_EQ(controller->progressController(), nullptr);
    EXPECT_TRUE(controller->mainWindow()->isVisible());
}

TEST_F(ResultsHandoverTest, TheRunsHolesFileGoesWithItsResults) {
    engine.body = [this](Host&, const std::vector<std::string>&, const std::string&) {
        QFile f(QString::fromStdString(dir.file("a.Korvale")));
        return f.open(QIODevice::WriteOnly);
    };
    controller->holesFileChosen(QStringLiteral("/data/holes.Int"));
    begin({existing("a.Int")});
    ASSERT_TRUE(testing::WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(shown, QStringList{QString::fromStdString(dir.file("a.Korvale"))});
    EXPECT_EQ(holes, QStringList{QStringLiteral("/data/holes.Int")});
}

TEST_F(ResultsHandoverTest, ResultsFilesHandedOverGoToTheViewer) {
    const QString results = existing("run7.Korvale"), dataset = existing("run7.Int");
    // One list holds both kinds: run7.Korvale goes to the viewer with an empty holes path, since
    // no run chose one, and run7.Int stays in filesToOpen().
    controller->openFiles({results, dataset});
    EXPECT_EQ(shown, QStringList{results});
    EXPECT_EQ(holes, QStringList{QString()});
    EXPECT_EQ(controller->filesToOpen(), QStringList{dataset});
}

}  // namespace
}  // namespace korvale
