// The incremental convex hull, checked against plain geometry computed here:
// known volumes, every point against every facet, closed surfaces and a
// brute-force list of the hull's corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "HullChecks.h"
#include "RegionFixture.h"
#include "core/Errors.h"
#include "engine/StatedBounds.h"
#include "io/HullExport.h"

namespace korvale::testing {
namespace {

// Runs FindSampleRegion on point sets whose hull is known or can be computed independently, then
// compares facets, volume and vertex numbers with the plain checks of HullChecks.h. The geometry
// tests go through Hull, which fixes the shuffle by seed, so a failure can be repeated from the
// seed in its trace. Other tests call FindSampleRegion directly to observe errors, a stop request,
// the export file and stated bounds. They share the fixture's prefs, calc and host, so settings
// and queued answers must be in place before the call that reads them.
class ConvexHullTest : public ::testing::Test, protected RegionFixture {
  protected:
    // The hull of the points, with the shuffle of the given seed.
    std::unique_ptr<BoundingBox> Hull(const std::vector<Point3DFloat>& pts, int seed) {
        // The seed has to be stored before the generators are reseeded from the settings.
        // Reseeding on every call keeps one hull's shuffle independent of the hulls built before
        // it.
        prefs.seed = seed;
        calc->ReseedGenerators();
        auto region = Region(pts);
        FindSampleRegion(calc->context, *region, ExportBoxData, false);
        return region;
    }

    // Every crystal centre lies inside (or on) every facet.
    static void ExpectHoldsAll(const BoundingBox& r, const std::vector<Point3DFloat>& pts) {
        // Corners lie on their own facets, so rounding can put them a hair outside; hence a
        // tolerance instead of zero. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        for (const Point3DFloat& p : pts) ASSERT_LT(WorstOutside(r, p), 1e-12);
    }
};

// The low three bits of i pick x, y and z, so i = 5 gives (side, 0, side). The corners take
// positions 0 to 7, which the cube test relies on when it works out their numbers after rotating
// the list.
std::vector<Point3DFloat> CubeCornersFirst(double side) {
    std::vector<Point3DFloat> pts;
    for (int i = 0; i < 8; ++i)
        pts.push_back({(i & 1) ? side : 0, (i & 2) ? side : 0, (i & 4) ? side : 0});
    return pts;
}

// A triangular bipyramid: every point is a corner, so one insertion follows
// the first tetrahedron whatever the shuffle.
const std::vector<Point3DFloat> kBipyramid = {
    {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5, 0.5, 1}, {0.5, 0.5, -1}};

TEST_F(ConvexHullTest, CubeCornersWithInteriorPointsGiveTheCube) {
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<Point3DFloat> pts = CubeCornersFirst(2);
        // The random points keep 0.1 away from the faces, so only the eight corners can be hull
        // vertices.
        for (const Point3DFloat& p : RandomPoints(seed, 40, {0.1, 0.1, 0.1}, {1.9, 1.9, 1.9}))
            pts.push_back(p);
        // The corners somewhere in the middle of the list, too.
        std::rotate(pts.begin(), pts.begin() + seed, pts.end());
        auto r = Hull(pts, seed);

        EXPECT_TRUE(r->is<FacetSet>());
        // Six square faces, each split into two triangles.
        EXPECT_EQ(r->sides().size(), 12u);
        EXPECT_NEAR(r->Volume(), 8.0, 1e-9);
        EXPECT_NEAR(DivergenceVolume(*r), 8.0, 1e-9);
        EXPECT_TRUE(IsClosedSurface(*r));
        ExpectHoldsAll(*r, pts);
        std::set<int> corners;
        // Rotating left by seed moves position i to i - seed, modulo the 48 points. With seed 3,
        // corner 0 lands at 45 and corner 5 at 2. Adding 48 first keeps the operand of % from
        // going negative.
        for (int i = 0; i < 8; ++i) corners.insert((i - seed + 48) % 48);
        EXPECT_EQ(FacetVertexNumbers(*r), corners);
        EXPECT_EQ(r->crystals->size(), pts.size());
        EXPECT_TRUE(r->inscribedBox && r->exscribedBox);
    }
}

TEST_F(ConvexHullTest, TetrahedronWithInnerPointsWhateverTheShuffle) {
    const Point3DFloat corners[4] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(0.05, 1);
        std::vector<Point3DFloat> pts;
        for (int i = 0; i < 25; ++i) {
            // Each weight is at least 0.05, so after dividing by the sum every corner has a
            // positive share and the point lies strictly inside the tetrahedron.
            double w[4] = {u(gen), u(gen), u(gen), u(gen)};
            double sum = w[0] + w[1] + w[2] + w[3];
            Point3DFloat p;
            for (int k = 0; k < 4; ++k) p = p + corners[k] * (w[k] / sum);
            pts.push_back(p);
        }
        // The list holds at least 25 points here, so a position below 25 is valid. Seed 4 inserts
        // at 12, 16, 20 and 24.
        for (int k = 0; k < 4; ++k) pts.insert(pts.begin() + (seed * (k + 3)) % 25, corners[k]);
        auto r = Hull(pts, seed);

        EXPECT_EQ(r->sides().size(), 4u);
        // Three perpendicular edges of length 3 enclose 27 / 6 = 4.5.
        EXPECT_NEAR(r->Volume(), 4.5, 1e-12);
        ExpectHoldsAll(*r, pts);
        // The inner crystals leave the working set but stay in the array.
        ASSERT_EQ(r->hullPoints->size(), 4u);
        for (const NumberedPt& p : r->hullPoints->pts) EXPECT_TRUE(p.faceted);
        EXPECT_EQ(r->crystals->size(), pts.size());
    }
}

TEST_F(ConvexHullTest, RandomSetsMatchTheBruteForceHull) {
    for (int seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<Point3DFloat> pts;
        // Odd seeds fill a box; even seeds keep up to 40 points of the unit ball, taken from 400
        // drawn in the cube around it.
        if (seed % 2) {
            pts = RandomPoints(seed, 40, {0, 0, 0}, {3, 2, 1});
        } else {
            // Points in a ball have many corners.
            for (const Point3DFloat& p : RandomPoints(seed, 400, {-1, -1, -1}, {1, 1, 1}))
                if (DotOf(p, p) < 1 && pts.size() < 40) pts.push_back(p);
        }
        auto r = Hull(pts, seed);

        // The brute-force list needs points in general position, which random coordinates provide.
        // That is why the lattice tests do not use it.
        EXPECT_EQ(FacetVertexNumbers(*r), BruteForceHullVertices(pts));
        EXPECT_TRUE(IsClosedSurface(*r));
        ExpectHoldsAll(*r, pts);
        EXPECT_NEAR(r->Volume(), DivergenceVolume(*r), 1e-9 * r->Volume());
        // A closed triangulated convex surface: F = 2V - 4.
        EXPECT_EQ(r->sides().size(), 2 * FacetVertexNumbers(*r).size() - 4);
    }
}

TEST_F(ConvexHullTest, FirstPointsInOnePlaneStillGiveAHullWithVolume) {
    // Most points lie in the base plane, so the first four drawn usually do
    // too; the first tetrahedron must still span a volume.
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<Point3DFloat> pts = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        for (Point3DFloat p : RandomPoints(seed, 20, {0.1, 0.1, 0}, {1.9, 1.9, 0})) {
            p.z = 0;
            pts.push_back(p);
        }
        // The apex is the only point off the base plane, so any tetrahedron with volume must
        // include it. Base area 4 and height 2 give the expected 8/3.
        pts.push_back({1, 1, 2});
        auto r = Hull(pts, seed);

        EXPECT_NEAR(r->Volume(), 8.0 / 3, 1e-9);
        EXPECT_NEAR(DivergenceVolume(*r), 8.0 / 3, 1e-9);
        EXPECT_TRUE(IsClosedSurface(*r));
        ExpectHoldsAll(*r, pts);
    }
}

TEST_F(ConvexHullTest, LatticePointsWithDuplicatesGiveTheirBox) {
    // Many points lie exactly on faces and on the lines of edges, and some
    // are duplicates of corners: rounding must not make them see facets.
    for (int seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        std::vector<Point3DFloat> pts;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) pts.push_back({i * 0.1, j * 0.1, k * 0.1});
        // The size is read again on each pass, so a duplicate may itself be duplicated.
        for (int d = 0; d < 12; ++d) pts.push_back(pts[gen() % pts.size()]);
        // Points are stored at 16i + 4j + k, so 63 is the corner with i = j = k = 3.
        pts.push_back(pts[63]);  // a corner twice
        std::shuffle(pts.begin(), pts.end(), gen);
        auto r = Hull(pts, seed);

        // Computed with the same product as the lattice coordinates, so it carries the same
        // rounding as the outermost points.
        const double side = 3 * 0.1;
        EXPECT_NEAR(r->Volume(), side * side * side, 1e-12);
        EXPECT_NEAR(DivergenceVolume(*r), side * side * side, 1e-12);
        EXPECT_TRUE(IsClosedSurface(*r));
        ExpectHoldsAll(*r, pts);
    }
}

TEST_F(ConvexHullTest, SparseLatticeSubsetsGiveAClosedHullHoldingAll) {
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        std::vector<Point3DFloat> pts;
        // There are 11 x 11 x 11 = 1331 lattice positions for 400 draws, so repeats are likely.
        for (int n = 0; n < 400; ++n)
            pts.push_back({(gen() % 11) * 0.1, (gen() % 11) * 0.1, (gen() % 11) * 0.1});
        auto r = Hull(pts, seed);
        EXPECT_TRUE(IsClosedSurface(*r));
        ExpectHoldsAll(*r, pts);
        EXPECT_NEAR(r->Volume(), DivergenceVolume(*r), 1e-12);
        // Vertex numbers are positions in pts; 400 or more would name no crystal.
        for (int v : FacetVertexNumbers(*r)) EXPECT_LT(v, 400);
    }
}

TEST_F(ConvexHullTest, DatasetsWithoutAVolumeEndWithAClearError) {
    struct Case {
        const char* name;
        std::vector<Point3DFloat> pts;
        const char* why;
    };
    std::vector<Point3DFloat> plane, tilted, line, same(6, Point3DFloat(1, 2, 3));
    for (const Point3DFloat& p : RandomPoints(7, 30, {0, 0, 0}, {1, 1, 1})) {
        plane.push_back({p.x, p.y, 0.5});
        // These points satisfy x + 2y + z = 1 only up to rounding, so the plane has to be
        // recognised without exact zeros.
        tilted.push_back({p.x, p.y, 1 - p.x - 2 * p.y});
        line.push_back({p.x, 2 * p.x + 1, -p.x});
    }
    const Case cases[] = {
        {"no crystals", {}, "it holds only 0 crystals"},
        {"one crystal", {{1, 1, 1}}, "it holds only 1 crystal,"},
        {"three crystals", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "it holds only 3 crystals"},
        {"a square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "lie in one plane"},
        {"a level plane", plane, "lie in one plane"},
        {"a tilted plane", tilted, "lie in one plane"},
        {"a line", line, "lie on one line"},
        {"one point", same, "lie at one point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.seed = 3;
        calc->ReseedGenerators();
        auto r = Region(c.pts);
        try {
            FindSampleRegion(calc->context, *r, ExportBoxData, false);
            ADD_FAILURE() << "no error";
        } catch (const MessageError& e) {
            const std::string text = e.what();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(
                text.rfind("No convex hull can be built around the crystals of the dataset: ", 0),
                0u)
                << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
            EXPECT_NE(text.find("at least four crystal centres"), std::string::npos) << text;
        }
    }
}

TEST_F(ConvexHullTest, ErrorNamesTheDatasetFile) {
    stringFile input(false, dir.write("flat.Int", "x\n"));
    auto r = Region({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0}});
    // The path includes the directory while the message must show just the file name, so both
    // fields are filled in.
    r->crystals->sourcePath = input.getPath();
    r->crystals->sourceName = input.getName();  // as the reader sets it
    try {
        FindSampleRegion(calc->context, *r, ExportBoxData, false);
        ADD_FAILURE() << "no error";
    } catch (const MessageError& e) {
        EXPECT_NE(std::string(e.what()).find("the crystals of flat.Int: "), std::string::npos)
            << e.what();
    }
}

TEST_F(ConvexHullTest, StopRequestIsHonouredBetweenInsertions) {
    host.stopAfterChecks = 2;
    auto r = Region(RandomPoints(5, 40, {0, 0, 0}, {1, 1, 1}));
    try {
        FindSampleRegion(calc->context, *r, ExportBoxData, false);
        ADD_FAILURE() << "the hull ignored the stop request";
    } catch (const StopRequested&) {
    }
    // Two checks let the hull go on and the third stops it. A higher count would mean that work
    // continued after the request.
    EXPECT_EQ(host.stopChecks, 3);
}

TEST_F(ConvexHullTest, ProgressPhaseAndMessages) {
    auto r = Hull(RandomPoints(9, 60, {0, 0, 0}, {1, 2, 3}), 9);
    ASSERT_EQ(host.setups.size(), 1u);
    const RecordingHost::Setup& s = host.setups[0];
    EXPECT_EQ(s.progMessage, "Finding Sides in convex hull...");
    EXPECT_EQ(s.shaveMessage, "<none>");
    EXPECT_EQ(s.envMessage, "<none>");
    EXPECT_EQ(s.title, "<none>");
    EXPECT_EQ(s.increments, -1);
    EXPECT_EQ(s.min, 0);
    EXPECT_EQ(s.max, 100);
    EXPECT_EQ(s.cur, 0);
    EXPECT_FALSE(s.indeterminate);

    // One message per insertion (one stop check each), then the last one.
    ASSERT_EQ(host.progMessages.size(), static_cast<std::size_t>(host.stopChecks) + 1);
    EXPECT_EQ(host.progMessages.back(), "Finding Sides in convex hull... Found all sides.");
    const std::string lastCount =
        "Finding Sides in convex hull... Found " + std::to_string(r->sides().size()) + " sides.";
    // The last message has no count, so the final number of sides is read from the one before it.
    EXPECT_EQ(host.progMessages[host.progMessages.size() - 2], lastCount);
    // Values must strictly rise, so a repeated percentage is an error too.
    for (std::size_t i = 1; i < host.progressValues.size(); ++i)
        EXPECT_GT(host.progressValues[i], host.progressValues[i - 1]);
    for (double v : host.progressValues) {
        EXPECT_LE(v, 100);
        EXPECT_EQ(v, std::trunc(v));
    }
}

TEST_F(ConvexHullTest, RunLogLines) {
    StartLog();
    auto r = Hull(kBipyramid, 4);
    const std::string log = Log();
    // Ties go to the earlier crystal: x = 0 for crystals 0 and 2, y = 0 for 0 and 1.
    EXPECT_EQ(r->xMin.number, 0);
    EXPECT_EQ(r->yMin.number, 0);
    const std::string head =
        "Finding Convex Hull.\n"
        "Looked for bounding crystal centers (BoundingBox::FindBoundPoints).  Found these:"
        "\t xMin = (0.000000, 0.000000, 0.000000)\n"
        "\t yMin = (0.000000, 0.000000, 0.000000)\n"
        "\t zMin = (0.500000, 0.500000, -1.000000)\n"
        "\t xMax = (2.000000, 0.000000, 0.000000)\n"
        "\t yMax = (0.000000, 2.000000, 0.000000)\n"
        "\t zMax = (0.500000, 0.500000, 1.000000)\n"
        "Found center from max/min points: (1.000000, 1.000000, 0.000000)\n"
        "\t Found temporary center: (";
    EXPECT_EQ(log.substr(0, head.size()), head);
    const std::size_t made = log.find("\t Made a new side: (");
    // Five vertices give 2 x 5 - 4 = 6 sides. The shared base triangle has area 2 and the tips are
    // 1 above and below it, so the volume is 2 x 2/3 = 1.333333.
    const std::size_t summary = log.find("\t Hull now has 6 sides and 1.333333 volume. Found ");
    const std::size_t tail = log.find(
        " shared edge pairs. Discarded 0 interior points.  5 points "
        "remain\nMaking a BetterInscribedBox.\n");
    EXPECT_NE(made, std::string::npos);
    EXPECT_NE(summary, std::string::npos);
    EXPECT_NE(tail, std::string::npos);
    // The order checks need the npos checks above: npos is the largest value, so a missing tail
    // would still compare as coming last.
    EXPECT_LT(made, summary);
    EXPECT_LT(summary, tail);
}

TEST_F(ConvexHullTest, HullExportOnlyWhenAskedFor) {
    for (bool wanted : {false, true}) {
        SCOPED_TRACE(wanted);
        // The setting is the opposite of the argument, so following the wrong one fails in both
        // passes.
        prefs.outputHull = !wanted;  // the caller decides, not the context's settings
        const std::string exportPath = dir.file("hull_bbox.txt");
        // Removing any earlier export first makes the existence check speak for this run alone.
        std::filesystem::remove(exportPath);
        stringFile input(false, dir.write("hull.Int", "x\n"));
        auto r = Region(kBipyramid);
        r->crystals->sourcePath = input.getPath();
        FindSampleRegion(calc->context, *r, ExportBoxData, wanted);
        if (!wanted) {
            EXPECT_FALSE(std::filesystem::exists(exportPath));
            continue;
        }
        const std::string text = TempDir::read(exportPath);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);  // 8 lines: 2 + 6 facets
        EXPECT_EQ(text.rfind("Bounding Box Export for:\t" + dir.file("hull") + "\n", 0), 0u);
    }
}

TEST_F(ConvexHullTest, StatedBoundsKeepTheStatedShape) {
    struct Case {
        const char* name;
        bool oneOutside;
        int answer;  // to the bounds question
        bool hull;   // a facet set, else the stated prism
        std::size_t crystalsLeft;
    };
    // An answer of -1 queues nothing, since no question is expected when all crystals are inside.
    // Discarding takes the 21 crystals back to 20, while a new bounding box keeps all 21.
    const Case cases[] = {{"all inside", false, -1, false, 20},
                          {"discard", true, 0, false, 20},
                          {"new bounding box", true, 1, true, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point3DFloat> pts = RandomPoints(2, 20, {0, 0, 0}, {1, 1, 1});
        if (c.oneOutside) pts.insert(pts.begin() + 5, Point3DFloat(0.5, 0.5, 1.5));
        auto r = Region(pts);
        r->crystals->boundsKind = 1;
        r->crystals->boundsLow = {0, 0, 0};
        r->crystals->boundsHigh = {1, 1, 1};
        // The host outlives each case, so an unused answer would otherwise carry over into the
        // next one.
        host.answers.clear();
        if (c.answer >= 0) host.answers.push_back(c.answer);
        FindSampleRegion(calc->context, *r, ExportBoxData, false);
        EXPECT_EQ(r->is<FacetSet>(), c.hull);
        EXPECT_EQ(r->is<RectPrism>(), !c.hull);
        EXPECT_EQ(r->crystals->size(), c.crystalsLeft);
        EXPECT_EQ(r->hullPoints != nullptr, c.hull);
        // Building a hull drops the stated bounds, so the kind goes back to 0; keeping the prism
        // leaves it at 1.
        EXPECT_EQ(r->crystals->boundsKind, c.hull ? 0 : 1);
        if (c.hull) ExpectHoldsAll(*r, pts);
        if (!c.hull) {
            // The added crystal has z = 1.5 and the others at most 1, so this shows that the right
            // one was discarded.
            for (const Crystal& xl : r->crystals->xls) EXPECT_LE(xl.center.z, 1);
        }
    }
}

}  // namespace
}  // namespace korvale::testing
