// What the 3-D view is given to draw, checked without a graphics context:
// the crystals, the region's wireframe from each of its sources, the holes,
// the notes for what is missing, and the instance table of the spheres.
#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "io/HullExport.h"
#include "shell/results/ColourScale.h"
#include "shell/results/CrystalInstancing.h"
#include "shell/results/DatasetScene.h"
#include "shell/results/RegionOutline.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::TempDir;

std::string Dataset(const std::string& boundsLine, int n = 6) {
    std::string text = "title\nTest crystals\nNumber of crystals:\t" + std::to_string(n) +
                       "\nTotal volume:\t8.0\n";
    if (!boundsLine.empty()) text += boundsLine + "\n";
    // The corners of a 2 cm cube's lower half and two inside points.
    const double pts[][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {1, 1, 2}, {1, 1, 1}};
    for (int i = 0; i < n; ++i)
        text += std::to_string(i + 1) + "\t" + std::to_string(pts[i % 6][0]) + "\t" +
                std::to_string(pts[i % 6][1]) + "\t" + std::to_string(pts[i % 6][2]) + "\t" +
                std::to_string(0.1 * (i + 1)) + "\t0\t0\n";
    return text;
}

double Length(const OutlineSegment& s) { return s.a.Distance(s.b); }

TEST(RegionOutline, PrismCylinderAndSphereShapes) {
    const auto prism = PrismOutline({0, 0, 0}, {1, 2, 3});
    ASSERT_EQ(prism.size(), 12u);
    std::multiset<double> lengths;
    for (const auto& s : prism) lengths.insert(Length(s));
    EXPECT_EQ(lengths, (std::multiset<double>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));

    const auto cyl = CylinderOutline({1, 1, 5}, 2, 4, 36);
    ASSERT_EQ(cyl.size(), 2u * 36 + 4);
    for (const auto& s : cyl)
        for (const Point3DFloat& p : {s.a, s.b}) {
            EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), 2, 1e-12);
            EXPECT_NEAR(std::fabs(p.z - 5), 2, 1e-12);  // centre at mid-height
        }

    const auto ring = SphereOutline({0, 0, 0}, 3, 16);
    ASSERT_EQ(ring.size(), 3u * 16);
    for (const auto& s : ring) EXPECT_NEAR(s.a.Distance({0, 0, 0}), 3, 1e-12);
}

TEST(RegionOutline, FacetEdgesOnceAndFlatDiagonalsLeftOut) {
    using F = HullExportContents::Facet;
    // A tetrahedron: six edges, each shared by two facets.
    const Point3DFloat o{0, 0, 0}, a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    const std::vector<F> tet = {{{o, a, b}, {}}, {{o, b, c}, {}}, {{o, c, a}, {}}, {{a, b, c}, {}}};
    EXPECT_EQ(FacetOutline(tet).size(), 6u);
    // A unit cube in twelve triangles: the face diagonals go, the 12 edges stay.
    std::vector<F> cube;
    auto P = [](int i) { return Point3DFloat((i & 1) ? 1 : 0, (i & 2) ? 1 : 0, (i & 4) ? 1 : 0); };
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : faces) {
        cube.push_back({{P(q[0]), P(q[1]), P(q[2])}, {}});
        cube.push_back({{P(q[0]), P(q[2]), P(q[3])}, {}});
    }
    const auto edges = FacetOutline(cube);
    ASSERT_EQ(edges.size(), 12u);
    for (const auto& e : edges) EXPECT_DOUBLE_EQ(Length(e), 1);
}

TEST(DatasetScene, RegionFromEachSource) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        bool withExport;
        DatasetScene::Region region;
        std::size_t segments;  // 0: only "some"
    };
    const std::string exportText =
        "Bounding Box Export for:\t" + dir.file("exported") +
        "\nCurrent Center:\t0\t0\t0\n0\t0\t0\t1\t0\t0\t0\t1\t0\t0\t0\t1\n"
        "0\t0\t0\t0\t1\t0\t0\t0\t1\t1\t0\t0\n0\t0\t0\t0\t0\t1\t1\t0\t0\t0\t1\t0\n"
        "1\t0\t0\t0\t1\t0\t0\t0\t1\t-1\t-1\t-1";
    const Case cases[] = {
        {"prism.Int", Dataset("Bounds:\t0 0 0 2 2 2"), false, DatasetScene::Region::StatedPrism,
         12},
        {"cyl.Int", Dataset("Ctr/R/H:\t1 1 1 1.5 2"), false, DatasetScene::Region::StatedCylinder,
         2 * 72 + 4},
        // Stated bounds win over an export lying beside the dataset.
        {"prism2.Int", Dataset("Bounds:\t0 0 0 2 2 2"), true, DatasetScene::Region::StatedPrism,
         12},
        {"exported.Int", Dataset(""), true, DatasetScene::Region::HullExport, 6},
        {"hull.Int", Dataset(""), false, DatasetScene::Region::ConvexHull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.text);
        if (c.withExport)
            dir.write(std::filesystem::path(HullExportPath(path)).filename().string(), exportText);
        const DatasetScene s = LoadDatasetScene(path, "", HullExportPath(path));
        EXPECT_TRUE(s.datasetFound);
        EXPECT_TRUE(s.notes.empty()) << s.notes.front();
        EXPECT_EQ(s.region, c.region);
        ASSERT_EQ(s.crystals.size(), 6u);
        EXPECT_DOUBLE_EQ(s.minRadius, 0.1);
        EXPECT_DOUBLE_EQ(s.maxRadius, 0.6);
        if (c.segments) {
            EXPECT_EQ(s.regionOutline.size(), c.segments);
        }
        if (c.region == DatasetScene::Region::ConvexHull) {
            // The hull of a square pyramid with one point inside: 8 edges
            // (the base's diagonal lies in a flat face).
            EXPECT_EQ(s.regionOutline.size(), 8u);
            EXPECT_FALSE(std::filesystem::exists(HullExportPath(path)))
                << "the view must not write files beside the dataset";
        }
        // The box around the scene holds every sphere.
        EXPECT_LE(s.low.x, -0.1);
        EXPECT_GE(s.high.z, 2.5);
    }
}

TEST(DatasetScene, MissingAndUnreadableFilesBecomeNotes) {
    TempDir dir;
    const DatasetScene missing = LoadDatasetScene(dir.file("gone.Int"), "", "");
    EXPECT_FALSE(missing.datasetFound);
    EXPECT_TRUE(missing.crystals.empty());
    ASSERT_EQ(missing.notes.size(), 1u);
    EXPECT_NE(missing.notes[0].find("gone.Int"), std::string::npos);
    EXPECT_NE(missing.notes[0].find("not in the results file's folder"), std::string::npos);

    const std::string bad = dir.write("bad.Int", "title\ndesc\nNumber of crystals:\tx\n");
    const DatasetScene unreadable = LoadDatasetScene(bad, "", "");
    EXPECT_FALSE(unreadable.datasetFound);
    ASSERT_EQ(unreadable.notes.size(), 1u);
    EXPECT_NE(unreadable.notes[0].find("line 3"), std::string::npos) << unreadable.notes[0];

    // Three crystals have no hull: the crystals are shown, the region is not.
    const std::string three = dir.write("three.Int", Dataset("", 3));
    const DatasetScene flat = LoadDatasetScene(three, "", "");
    EXPECT_TRUE(flat.datasetFound);
    EXPECT_EQ(flat.crystals.size(), 3u);
    EXPECT_EQ(flat.region, DatasetScene::Region::None);
    ASSERT_EQ(flat.notes.size(), 1u);
    EXPECT_NE(flat.notes[0].find("The region is not drawn"), std::string::npos);
}

TEST(DatasetScene, HolesWhenTheRunUsedThem) {
    TempDir dir;
    const std::string data = dir.write("run.Int", Dataset("Bounds:\t0 0 0 2 2 2"));
    const std::string holes =
        dir.write("holes.Int",
                  "t\nholes\nNumber of crystals:\t2\nTotal volume:\t1\n1\t1\t1\t1\t0.5\t0\t0\n"
                  "2\t0\t0\t0\t0.25\t0\t0\n");
    const DatasetScene s = LoadDatasetScene(data, holes, "");
    ASSERT_EQ(s.holes.size(), 2u);
    EXPECT_EQ(s.holeOutline.size(), 2u * 3 * 32);
    EXPECT_TRUE(s.notes.empty());
    const DatasetScene gone = LoadDatasetScene(data, dir.file("nohole.Int"), "");
    EXPECT_TRUE(gone.holes.empty());
    ASSERT_EQ(gone.notes.size(), 1u);
    EXPECT_NE(gone.notes[0].find("nohole.Int"), std::string::npos);
}

TEST(CrystalInstancing, OneEntryPerCrystalAtItsPlaceAndSize) {
    const std::vector<DatasetSpheres::Sphere> spheres = {
        {{0, 0, 0}, 0.5}, {{10, 0, 0}, 1.0}, {{10, 10, 10}, 2.0}};
    const SceneFrame frame = SceneFrame::Around({0, 0, 0}, {10, 10, 10});
    const ColourScale colours(0.5, 2.0);
    const QByteArray table = CrystalInstancing::BuildTable(spheres, frame, colours);
    ASSERT_EQ(table.size(), 3 * CrystalInstancing::kEntrySize);
    // Each entry starts with the three rows of the transform (translation in
    // the fourth column), then the colour.
    const float* e = reinterpret_cast<const float*>(table.constData());
    const int stride = CrystalInstancing::kEntrySize / int(sizeof(float));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float* row = e + i * stride;
        const QVector3D where = frame.map(spheres[i].centre);
        EXPECT_FLOAT_EQ(row[3], where.x());
        EXPECT_FLOAT_EQ(row[7], where.y());
        EXPECT_FLOAT_EQ(row[11], where.z());
        EXPECT_FLOAT_EQ(row[0], frame.length(spheres[i].r));  // uniform scale = radius
    }
    // Dataset z is the view's up axis, and the scene is centred and scaled
    // to the view's size.
    EXPECT_FLOAT_EQ(frame.map({5, 5, 10}).y(), SceneFrame::kSceneSize / 2);
    EXPECT_FLOAT_EQ(frame.map({5, 5, 5}).length(), 0);
    // Colours run from violet (smallest) to yellow (largest).
    EXPECT_EQ(colours.colourAt(0.5), ColourScale::colourAtFraction(0));
    EXPECT_EQ(colours.colourAt(2.0), QColor(0xfd, 0xe7, 0x25));
    EXPECT_GT(colours.colourAt(2.0).lightness(), colours.colourAt(0.5).lightness());
    EXPECT_EQ(ColourScale(1, 1).colourAt(1), ColourScale::colourAtFraction(0.5));
    EXPECT_EQ(ColourScale::Uniform(Qt::red).colourAt(7), QColor(Qt::red));
    // A mesh of radius 50 (Qt's built-in sphere) is scaled down to match.
    const QByteArray holes = CrystalInstancing::BuildTable(spheres, frame, colours, 50);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(holes.constData())[0],
                    frame.length(spheres[0].r) / 50);
}

}  // namespace
}  // namespace korvale
