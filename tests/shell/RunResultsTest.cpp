// Which results files a completed run shows: those it wrote, per dataset or
// per shave step, never the ones an earlier run left behind.
#include <gtest/gtest.h>

#include <QFile>

#include "shell/RunResults.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

TEST(RunResults, OnlyTheFilesThisRunWrote) {
    testing::TempDir dir;
    auto path = [&dir](const char* name) { return QString::fromStdString(dir.file(name)); };
    const QDateTime started = QDateTime::currentDateTime();
    auto write = [&](const char* name, bool old) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (old) {
            ASSERT_TRUE(f.setFileTime(started.addSecs(-3600), QFileDevice::FileModificationTime));
        }
    };
    write("a.Korvale", false);
    write("b.Korvale", true);  // from an earlier run: b failed this time
    write("c_shave_0.Korvale", false);
    write("c_shave_1.Korvale", false);
    write("c_shave_3.Korvale", false);  // after a gap: not a step of this run
    write("d_shave_0.Korvale", false);
    write("d_shave_1.Korvale", true);  // an earlier, longer shave analysis
    const QStringList datasets = {path("a.Int"), path("b.Int"), path("c.Int"), path("d.Int")};
    EXPECT_EQ(ResultsWrittenBy(datasets, false, started), (QStringList{path("a.Korvale")}));
    EXPECT_EQ(ResultsWrittenBy(datasets, true, started),
              (QStringList{path("c_shave_0.Korvale"), path("c_shave_1.Korvale"),
                           path("d_shave_0.Korvale")}));
    EXPECT_TRUE(ResultsWrittenBy({}, false, started).isEmpty());
}

}  // namespace
}  // namespace korvale
