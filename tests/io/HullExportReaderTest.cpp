// The hull export reader reads back the facets the hull builder exports, and
// names the file and line of a file that is not an export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/RunContext.h"
#include "engine/Errors.h"
#include "engine/SettingsTable.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "io/HullExport.h"
#include "io/HullExportReader.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale::testing {
namespace {

TEST(HullExportReader, ReadsBackTheExportedHull) {
    TempDir dir;
    // The export lands beside its dataset, so the example is copied first. Otherwise the run would
    // write into the examples folder.
    const std::string dataset = dir.file("basalt.Int");
    std::filesystem::copy_file(std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int", dataset);
    PrefStruct prefs = DefaultPrefs();
    prefs.outputHull = true;
    RecordingHost host;
    RunContext context(&host, prefs);
    context.ReseedGenerators();
    stringFile file(false, dataset);
    BoundingBox region = ReadRegion(context, file);
    FindSampleRegion(context, region, ExportBoxData, prefs.outputHull);
    const HullExportContents got = ReadHullExport(HullExportPath(dataset));
    EXPECT_EQ(got.base, dir.file("basalt"));
    // The export is written before the facets are reoriented, so compare
    // the corner sets of the facets, not their order within a facet.
    ASSERT_EQ(got.facets.size(), region.sides().size());
    // Facets are paired by index, so the reader must keep them in the order of sides().
    for (std::size_t i = 0; i < got.facets.size(); ++i) {
        const Side& s = region.sides()[i];
        for (const Point3DFloat& p : got.facets[i].corners) {
            // Finds the nearest corner of the same side. The export prints six decimals, so
            // rounding moves a coordinate by at most 0.0000005 and a corner by at most about
            // 0.00000087, just inside the 1e-6 limit.
            double best = 1e9;
            for (const Point3DFloat& q : {s.pt1.point, s.pt2.point, s.pt3.point})
                best = std::min(best, p.Distance(q));
            EXPECT_LT(best, 1e-6) << "facet " << i;
        }
    }
}

TEST(HullExportReader, MalformedFilesNameTheFileAndLine) {
    TempDir dir;
    // The twelve numbers are the corners (0,0,0), (1,0,0) and (0,1,0), then the inward vector
    // (0,0,1).
    const std::string facet = "0\t0\t0\t1\t0\t0\t0\t1\t0\t0\t0\t1";
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"", "line 1 does not begin"},
        {"Bounding Box Export for:\t/a/b\n", "line 2 is not"},
        {"Bounding Box Export for:\t/a/b\nCurrent Center:\t1\t2\n", "line 2 is not"},
        {"Bounding Box Export for:\t/a/b\nCurrent Center:\t1\t2\t3\n" + facet + "\n0\t0\n",
         "line 4 does not hold the twelve numbers"},
        {"Bounding Box Export for:\t/a/b\nCurrent "
         "Center:\t1\t2\t3\n0\tx\t0\t1\t0\t0\t0\t1\t0\t0\t0\t1",
         "line 3 does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir.write("bad_bbox.txt", c.text);
        try {
            ReadHullExport(path);
            ADD_FAILURE() << "no error";
        } catch (const MessageError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The facet line has no line end, just as the exporter leaves its last line, and must still be
    // read as a facet.
    const std::string good = dir.write(
        "good_bbox.txt", "Bounding Box Export for:\t/a/b\nCurrent Center:\t1\t2\t3\n" + facet);
    const HullExportContents one = ReadHullExport(good);
    ASSERT_EQ(one.facets.size(), 1u);
    EXPECT_EQ(one.center.z, 3);
    // This is the fourth number of the facet line, so it shows that the corners are split into
    // groups of three.
    EXPECT_EQ(one.facets[0].corners[1].x, 1);
    EXPECT_EQ(one.facets[0].inVect.z, 1);
}

}  // namespace
}  // namespace korvale::testing
