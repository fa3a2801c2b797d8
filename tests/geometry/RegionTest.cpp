// The sample region: membership with the companion shortcuts, side
// distances, sizes, the stated-bounds check and its question, trimming to
// the stated bounds, copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RegionFixture.h"
#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "core/Rand48.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/RegionTests.h"
#include "io/IntegrateReader.h"

namespace korvale {
namespace {

using testing::MakeBoxFacets;
using testing::RegionFixture;

// Checks a region's geometry and its handling of stated bounds on a fixture that gtest builds anew
// for each test, so settings, queued answers and random state do not carry over. Most tests obtain
// a region from Region(), give it a shape and a centre, then compare its answers with values
// worked out by hand. The bounds tests fill in the limits on the crystal array and queue an answer
// in the host before the call, then look at the recorded alerts. The hole tests write a small
// input file, read it into a HoleSet and draw points with the calculator's own generator.
class RegionTest : public ::testing::Test, public RegionFixture {};

// Returns an owning pointer because the region owns its companion shapes. The side is the full
// edge, so a side of 2.5 reaches 1.25 from the centre.
std::unique_ptr<SideSet> CubeShape(const Point3DFloat& c, double side) {
    auto s = std::make_unique<SideSet>();
    s->SetShape(Cube{side});
    s->center = c;
    return s;
}

TEST_F(RegionTest, PointInBoxConsultsCompanionsOnlyForFacetSets) {
    auto region = Region({});
    MakeBoxFacets(*region, {-1, -1, -1}, {1, 1, 1});
    region->inscribedBox = CubeShape({0, 0, 0}, 1);
    region->exscribedBox = CubeShape({0, 0, 0}, 2.5);

    // Inside the inscribed cube: accepted whatever the margin, although the
    // facets alone reject it with this margin.
    EXPECT_FALSE(region->RawPointInBox({0.4, 0, 0}, 1.5));
    // The nearest facet is x = 1, 0.6 away, which is less than the margin of 1.5. The inscribed
    // cube reaches 0.5, so it holds 0.4 and settles the answer before the facets are asked.
    EXPECT_TRUE(region->PointInBox({0.4, 0, 0}, 1.5));
    // Outside the enclosing cube: rejected even with a generous margin.
    EXPECT_TRUE(region->RawPointInBox({1.3, 0, 0}, -1.0));
    // A margin of -1 lets the facets accept points out to x = 2, but the enclosing cube ends at
    // 1.25 and turns 1.3 away.
    EXPECT_FALSE(region->PointInBox({1.3, 0, 0}, -1.0));
    // Between the two: the facets decide, with the margin.
    EXPECT_TRUE(region->PointInBox({0.9, 0.9, 0.9}, 0));
    // The point is within the enclosing cube and outside the inscribed one, so the rejection comes
    // from the facet at x = 1.
    EXPECT_FALSE(region->PointInBox({1.1, 0, 0}, 0));
    // The point is 1e-7 beyond the facet, well within the tolerance of 1e-5 that the negative
    // margin grants.
    EXPECT_TRUE(region->PointInBox({1 + 1e-7, 0, 0}, -0.00001));

    // A prism region ignores a companion that would accept the point.
    region->become<RectPrism>();
    region->center = Point3DFloat(0, 0, 0);
    region->SetDimensions(1, 1, 1);
    // This companion reaches 2 from the centre and would accept 0.8, while the prism's own half
    // edge is 0.5. An acceptance here would mean that the shortcut is used for the wrong kind.
    region->inscribedBox = CubeShape({0, 0, 0}, 4);
    EXPECT_FALSE(region->PointInBox({0.8, 0, 0}, 0));
}

// The distance is signed: positive inside, negative outside. For the simple kinds it is the
// smallest of the distances to the faces, or to the rim and the ends of a cylinder.
TEST_F(RegionTest, NearestSideDistPerKind) {
    auto region = Region({});
    struct Case {
        const char* what;
        ShapeData shape;
        Point3DFloat p;
        double expected;
    };
    // One region serves all the rows, so centre and offset are set again with each shape.
    auto setup = [&](const ShapeData& shape) {
        region->SetShape(shape);
        region->center = Point3DFloat(1, 1, 1);
        region->offset = {};
    };
    const Cube cube{2};
    const RectPrism prism{{2, 4, 6}};
    const Cylinder cylinder{2, 3};
    // Prism, x = 2.5: the point is 1.5 from the centre and the half edge is 1, giving -0.5.
    // Cylinder axis: the rim is 2 away and the ends 1.5, so the ends win. At x = 2.5 the rim is 2
    // - 1.5 = 0.5 away and becomes the nearest.
    const Case cases[] = {
        {"cube centre", cube, {1, 1, 1}, 1},
        {"cube near y face", cube, {1, 1.8, 1}, 0.2},
        {"prism 0.5 outside x face", prism, {2.5, 1, 1}, -0.5},
        {"prism nearest is x", prism, {1, 1, 1}, 1},
        {"cylinder axis", cylinder, {1, 1, 1}, 1.5},
        {"cylinder near rim", cylinder, {2.5, 1, 1}, 0.5},
        {"cylinder outside rim", cylinder, {4, 1, 1}, -1},
    };
    for (const Case& c : cases) {
        setup(c.shape);
        EXPECT_NEAR(region->NearestSideDist(c.p), c.expected, 1e-12) << c.what;
    }
    // The offset moves the simple kinds.
    setup(cube);
    // The cube's centre is now effectively (11, 1, 1), so that point is again one half edge from
    // the faces.
    region->offset = {10, 0, 0};
    EXPECT_NEAR(region->NearestSideDist({11, 1, 1}), 1, 1e-12);

    // Facet sets: distance to the nearest facet plane, offset not applied;
    // no facets gives infinity.
    auto hull = Region({});
    EXPECT_EQ(hull->NearestSideDist({0, 0, 0}), std::numeric_limits<double>::infinity());
    MakeBoxFacets(*hull, {-1, -2, -3}, {1, 2, 3});
    EXPECT_NEAR(hull->NearestSideDist({0.5, 0, 0}), 0.5, 1e-12);
    EXPECT_NEAR(hull->NearestSideDist({0, 1.9, 0}), 0.1, 1e-12);
    // With the offset applied, the same point would be far outside and the result negative. A
    // caller that moves a facet set must allow for this, since PointInBox does follow the offset.
    hull->offset = {100, 100, 100};
    EXPECT_NEAR(hull->NearestSideDist({0.5, 0, 0}), 0.5, 1e-12);
}

// The point tests of a cube or a box, answered by RegionTests from its own
// copy of the centre and half edges: the region's answers to the last bit,
// on faces, just off them, far away, and for coordinates that are not
// finite.
TEST_F(RegionTest, BoxPointTestsAnswerAsTheRegion) {
    auto region = Region({});
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The half edges are 1.35 for the cube and 1.15, 2.05 and 0.35 for the prism. The hand-placed
    // points below use these numbers to land on faces and on a prism edge.
    const ShapeData shapes[] = {Cube{2.7}, RectPrism{{2.3, 4.1, 0.7}}};
    for (const ShapeData& shape : shapes) {
        region->SetShape(shape);
        region->center = Point3DFloat(0.3, -1.1, 2.9);
        region->offset = {0.01, 10, -3};
        // Built after shape, centre and offset are set, because it answers from its own copy of
        // them. A change to the region afterwards would not reach it.
        const RegionTests tests(*region, true);
        const Point3DFloat c = region->center.point + region->offset;
        std::vector<Point3DFloat> points = {c,
                                            {c.x + 1.35, c.y, c.z},
                                            {c.x, c.y - 2.05, c.z},
                                            {c.x, c.y, c.z + 0.35},
                                            {c.x - 1.15, c.y + 1.35, c.z - 0.35},
                                            {nan, c.y, c.z},
                                            {c.x, inf, c.z},
                                            {-inf, nan, inf}};
        // The fixed seed makes a failure repeatable. The points spread up to 3 from the centre on
        // each axis, beyond the largest half edge of 2.05, so both inside and outside are sampled.
        Rand48 rng(7);
        for (int k = 0; k < 2000; ++k)
            points.push_back({c.x + 6 * (rng.Next() - 0.5), c.y + 6 * (rng.Next() - 0.5),
                              c.z + 6 * (rng.Next() - 0.5)});
        // NaN compares unequal to itself, so two NaN answers have to be matched explicitly.
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        for (const Point3DFloat& p : points) {
            const double d = region->NearestSideDist(p);
            ASSERT_TRUE(same(tests.NearestSideDist(p), d)) << p.x << " " << p.y << " " << p.z;
            ASSERT_EQ(tests.PointInBox(p, 0), region->PointInBox(p, 0));
            ASSERT_EQ(tests.PointInBox(p, 0.5), region->PointInBox(p, 0.5));
            // Using d itself as the limit tests exact equality, where a rounding difference in the
            // last bit would show.
            for (const double v : {d, 0.2, -0.1, nan}) {
                ASSERT_EQ(tests.NearestSideDistAtLeast(p, v), d >= v);
                // For ordinary numbers !(v > d) equals d >= v. They part on NaN: the comparison
                // above is then false, while this one is true, so the two forms must not be
                // interchanged.
                ASSERT_EQ(tests.WithinBorder(nullptr, p, v), !(v > d));
            }
        }
    }
}

TEST_F(RegionTest, MinimumDimensionAndSurfaceArea) {
    auto region = Region({});
    // The cylinder has radius 0.5 and height 2, so its diameter of 1 is the smallest dimension.
    // Its area is the two end discs plus the mantle.
    const struct {
        ShapeData shape;
        double minDim, area;
    } cases[] = {
        {Cube{2}, 2, 24},
        {RectPrism{{3, 1.5, 4}}, 1.5, 2 * (3 * 1.5 + 3 * 4 + 1.5 * 4)},
        {Cylinder{0.5, 2.0}, 1.0, 2 * kPi * 0.25 + 2 * kPi * 0.5 * 2},
    };
    for (const auto& c : cases) {
        region->SetShape(c.shape);
        EXPECT_DOUBLE_EQ(region->GetMinDimension(), c.minDim) << c.shape.index();
        EXPECT_NEAR(region->SurfaceArea(), c.area, 1e-12) << c.shape.index();
    }
    // Facet set: smallest distance between opposite extreme points (full 3-D
    // distances), area from the facets.
    MakeBoxFacets(*region, {0, 0, 0}, {4, 3, 2});
    // MakeBoxFacets does not set the extreme points, so they are placed by hand. The z pair also
    // differs by 3 in y. Measured along the axes alone, the smallest span would be 2 instead of 3.
    region->xMin = NumberedPt({0, 0, 0}, 1);
    region->xMax = NumberedPt({4, 3, 0}, 2);  // 5 apart
    region->yMin = NumberedPt({0, 0, 0}, 3);
    region->yMax = NumberedPt({0, 3, 0}, 4);  // 3 apart
    region->zMin = NumberedPt({4, 0, 0}, 5);
    region->zMax = NumberedPt({4, 3, 2}, 6);  // sqrt(13) apart
    EXPECT_DOUBLE_EQ(region->GetMinDimension(), 3);
    EXPECT_NEAR(region->SurfaceArea(), 2 * (12 + 8 + 6), 1e-12);
}

TEST_F(RegionTest, MonteCarloGranularityUsesIntegerDivision) {
    auto region = Region({});
    // Mode -2 divides the repetitions by ten and drops the remainder: 1005 / 10 gives 100, hence
    // 1/100 and not 1/100.5. The other modes listed use the full count.
    const struct {
        std::int32_t reps;
        std::int16_t mode;
        double expected;
    } cases[] = {{5000, -2, 1.0 / 500},
                 {5000, 0, 1.0 / 5000},
                 {5000, -1, 1.0 / 5000},
                 {1005, -2, 1.0 / 100},
                 {1005, 3, 1.0 / 1005}};
    for (const auto& c : cases) {
        prefs.MCReps = c.reps;
        EXPECT_DOUBLE_EQ(region->GetMCVolFracGranularity(prefs.MCReps, c.mode), c.expected);
    }
}

TEST_F(RegionTest, StatedPrismHoldingEveryCrystalNeedsNoQuestion) {
    // One crystal exactly on a face counts as inside.
    auto region = Region({{1, 1, 1}, {10, 5, 5}, {0, 0, 0}});
    // Kind 1 selects the stated prism from boundsLow and boundsHigh; kind 2, used further down,
    // selects the stated cylinder.
    region->crystals->boundsKind = 1;
    region->crystals->boundsLow = {0, 0, 0};
    region->crystals->boundsHigh = {10, 10, 10};
    EXPECT_TRUE(StatedBoundsKept(calc->context, *region));
    EXPECT_TRUE(host.alerts.empty());
    // The check also gives the region the stated shape: the centre is (0 + 10) / 2 = 5 with the
    // number -1, and the dimensions are high minus low.
    EXPECT_TRUE(region->is<RectPrism>());
    EXPECT_EQ(region->center.point.x, 5);
    EXPECT_EQ(region->center.number, -1);
    EXPECT_EQ(region->as<RectPrism>().dimensions.z, 10);
    // The three maximum points share the high corner and the three minimum points the low one,
    // unlike the cylinder's extremes, which lie on lines through its centre.
    for (const NumberedPt* p : {&region->xMax, &region->yMax, &region->zMax}) {
        EXPECT_EQ(p->point.x, 10);
        EXPECT_EQ(p->point.y, 10);
        EXPECT_EQ(p->number, -1);
    }
    for (const NumberedPt* p : {&region->xMin, &region->yMin, &region->zMin})
        EXPECT_EQ(p->point.z, 0);
}

TEST_F(RegionTest, StatedCylinderAndItsExtremePoints) {
    // A crystal exactly at the radius counts as outside.
    auto region = Region({{1, 2, 3}, {5, 2, 3}});
    region->crystals->boundsKind = 2;
    region->crystals->cylCentre = {1, 2, 3};
    region->crystals->cylRadius = 4;
    region->crystals->cylHeight = 6;
    // The answer is the index of the chosen button. 1 is "New Bounding Box", which makes the check
    // return false.
    host.answers = {1};
    EXPECT_FALSE(StatedBoundsKept(calc->context, *region));
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_NE(host.alerts[0].message.find(": 1 crystals (out of 2)"), std::string::npos);
    // The stated shape has been installed although the answer was to drop it, so a caller that
    // gets false has to replace it.
    EXPECT_TRUE(region->is<Cylinder>());
    EXPECT_EQ(region->as<Cylinder>().rad, 4);
    EXPECT_EQ(region->as<Cylinder>().ht, 6);
    // Each extreme differs from the centre (1, 2, 3) along its own axis: x is 1 - 4 and 1 + 4, y
    // is 2 - 4 and 2 + 4, and z is 3 - 3 and 3 + 3.
    const struct {
        const NumberedPt& p;
        Point3DFloat expected;
    } extremes[] = {{region->xMin, {-3, 2, 3}}, {region->xMax, {5, 2, 3}},
                    {region->yMin, {1, -2, 3}}, {region->yMax, {1, 6, 3}},
                    {region->zMin, {1, 2, 0}},  {region->zMax, {1, 2, 6}}};
    for (const auto& e : extremes) {
        EXPECT_EQ(e.p.point.x, e.expected.x);
        EXPECT_EQ(e.p.point.y, e.expected.y);
        EXPECT_EQ(e.p.point.z, e.expected.z);
    }
}

TEST_F(RegionTest, BoundsQuestionAnsweredBothWays) {
    std::vector<Point3DFloat> centres;
    // These 98 centres have x between 0.05 and 0.95 and lie inside the unit box. The two added
    // next break the x and the z limit, which gives the 2 out of 100 in the question.
    for (int i = 0; i < 98; ++i) centres.push_back({0.1 * (i % 10) + 0.05, 0.5, 0.5});
    centres.push_back({-0.5, 0.5, 0.5});
    centres.push_back({0.5, 0.5, 1.5});
    const std::string question =
        "There is a problem: 2 crystals (out of 100) are outside the bounds stated in the input "
        "file.  Do you want to discard the offending crystals, or fit a new bounding box?";
    const struct {
        int answer;
        bool result;
        const char* logLine;
    } cases[] = {
        {0, true,
         "In CheckedAgainstBounds.  There were crystals outside the stated bounds, and the user "
         "chose to discard them.\n"},
        {1, false,
         "In CheckedAgainstBounds.  There were crystals outside the stated bounds, and the user "
         "chose to make a new bounding box.\n"},
    };
    for (const auto& c : cases) {
        // A fixture for each answer, so the count of one alert and the exact log text are not
        // disturbed by the previous round.
        RegionFixture f;
        f.StartLog();
        auto region = f.Region(centres);
        region->crystals->boundsKind = 1;
        region->crystals->boundsLow = {0, 0, 0};
        region->crystals->boundsHigh = {1, 1, 1};
        f.host.answers = {c.answer};
        EXPECT_EQ(StatedBoundsKept(f.calc->context, *region), c.result);
        ASSERT_EQ(f.host.alerts.size(), 1u);
        EXPECT_EQ(f.host.alerts[0].message, question);
        EXPECT_EQ(f.host.alerts[0].title, "Bounds Error");
        EXPECT_EQ(f.host.alerts[0].buttons,
                  (std::vector<std::string>{"Discard Crystals", "New Bounding Box"}));
        EXPECT_EQ(f.host.alerts[0].defaultButton, 0);
        EXPECT_EQ(region->crystals->size(), 100u);  // the caller removes them
        // The log is closed before it is read back, so the comparison does not depend on output
        // that is still buffered.
        f.calc->CloseLog();
        EXPECT_EQ(f.Log(), c.logLine);
    }
}

TEST_F(RegionTest, BoundsCheckWithoutStatedBoundsIsAnError) {
    auto region = Region({{0, 0, 0}});
    region->crystals->boundsKind = 0;
    try {
        StatedBoundsKept(calc->context, *region);
        // Reached when nothing was thrown. FAIL records the failure and returns from the test.
        FAIL() << "no exception";
    } catch (const MessageError& e) {
        EXPECT_STREQ(e.what(), "Problem in CheckedAgainstBounds.");
    }
}

TEST_F(RegionTest, AdjustToBoundsTrimsToTheStatedShapeOfTheCurrentKind) {
    const std::vector<Point3DFloat> centres = {{1, 1, 1},    {9, 9, 9}, {11, 5, 5}, {5, 5, 5},
                                               {5, 5, -0.1}, {0, 0, 0}, {5, 9.9, 5}};
    // A prism region takes the stated prism even when a cylinder is stated
    // as well; a cylinder region the stated cylinder.
    const struct {
        // The prism drops (11, 5, 5) and (5, 5, -0.1) and keeps five centres, among them (0, 0, 0)
        // on its corner. The cylinder keeps (5, 5, 5) alone: (1, 1, 1) is about 5.66 from the
        // axis, and (5, 9.9, 5) lies at the radius of 4.9, which counts as outside.
        ShapeData shape;
        std::size_t kept;
    } cases[] = {{RectPrism{}, 5}, {Cube{}, 5}, {Cylinder{}, 1}};
    for (const auto& c : cases) {
        auto region = Region(centres);
        region->SetShape(c.shape);
        const bool cylinder = std::holds_alternative<Cylinder>(c.shape);
        CrystalArray& a = *region->crystals;
        a.boundsKind = 2;
        a.boundsLow = {0, 0, 0};
        a.boundsHigh = {10, 10, 10};
        a.cylCentre = {5, 5, 5};
        a.cylRadius = 4.9;
        a.cylHeight = 10;
        region->AdjustToBounds();
        EXPECT_EQ(a.size(), c.kept) << c.shape.index();
        for (const Crystal& xl : a.xls) EXPECT_TRUE(region->PointInBox(xl.center, 0));
        // Removing crystals must leave the list in step with the array, so both its length and its
        // own consistency check are tested.
        EXPECT_EQ(a.xList.size(), a.size());
        EXPECT_TRUE(a.VerifyList());
        // A cube region ends as a prism, because stated limits may differ from axis to axis.
        EXPECT_EQ(region->is<Cylinder>(), cylinder);
        EXPECT_EQ(region->is<RectPrism>(), !cylinder);
    }
}

TEST_F(RegionTest, FindBetterCenterMovesToTheMeanCentreInsideOnly) {
    auto region = Region({{1, 1, 1}, {3, 1, 1}, {2, 4, 1}});
    region->become<RectPrism>();
    region->center = NumberedPt({0, 0, 0}, 5);
    region->SetDimensions(10, 10, 10);
    // All three crystals are inside the box, so the centre becomes their mean: x = (1 + 3 + 2) / 3
    // and y = (1 + 1 + 4) / 3. The old number 5 gives way to -1.
    region->FindBetterCenter();
    EXPECT_DOUBLE_EQ(region->center.point.x, 2);
    EXPECT_DOUBLE_EQ(region->center.point.y, 2);
    EXPECT_EQ(region->center.number, -1);

    // Neither crystal is within the box, so there is no mean to move to and the call throws.
    auto away = Region({{20, 0, 0}, {30, 0, 0}});
    away->become<RectPrism>();
    away->SetDimensions(10, 10, 10);
    try {
        away->FindBetterCenter();
        FAIL() << "no exception";
    } catch (const MessageError& e) {
        EXPECT_STREQ(e.what(),
                     "There's some problem with the data set.  BoundingBox::FindBetterCenter "
                     "couldn't.");
    }
}

TEST_F(RegionTest, SetOffsetMovesTheCompanionsToo) {
    auto region = Region({});
    MakeBoxFacets(*region, {-1, -1, -1}, {1, 1, 1});
    region->inscribedBox = CubeShape({0, 0, 0}, 1);
    region->exscribedBox = CubeShape({0, 0, 0}, 2);
    region->SetOffset({5, 0, 0});
    EXPECT_EQ(region->inscribedBox->offset.x, 5);
    EXPECT_EQ(region->exscribedBox->offset.x, 5);
    // This point is in the shifted enclosing cube but not in the shifted inscribed one, so the
    // facets decide, and they too have to respect the offset.
    EXPECT_TRUE(region->PointInBox({5.9, 0.9, 0}, 0));
    EXPECT_FALSE(region->PointInBox({0, 0, 0}, 0));
}

TEST_F(RegionTest, RandomPointsAvoidHolesAndTheShapeEdge) {
    auto region = Region({});
    region->SetShape(Cube{2});
    region->center = Point3DFloat(0, 0, 0);
    testing::TempDir d;
    // The row describes a sphere centred at (0.5, 0, 0) with radius 0.6. It sticks out by 0.1 past
    // both x = 0 and x = 1, so its volume of 0.905 loses two caps of 0.018, leaving the 0.87 used
    // below.
    const std::string path = d.write("holes.Int",
                                     "t\nholes\nNumber of crystals:\t1\nTotal volume:\t1\n"
                                     "1\t0.5\t0\t0\t0.6\t0\t0\n");
    stringFile file(false, path);
    std::unique_ptr<HoleSet> holesOwner = ReadHoleSet(calc->context, 100, file);
    HoleSet& holes = *holesOwner;
    int inHoleRegion = 0;
    for (int i = 0; i < 2000; ++i) {
        Point3DFloat p;
        region->RandPtInPrimitiveNotHole(calc->context.rng, p, &holes);
        ASSERT_TRUE(region->RawPointInBox(p, 0));
        ASSERT_FALSE(holes.PointInHole(p));
        if (p.x > 0) ++inHoleRegion;
    }
    // The hole takes about 0.87 of the 4 cm3 on the x > 0 side, so about 44 %
    // of the kept points lie there instead of half.
    EXPECT_GT(inHoleRegion, 800);
    // The expected count is about 880 with a standard deviation near 22, so the limits leave more
    // than three deviations on either side.
    EXPECT_LT(inHoleRegion, 950);
    // Without holes every draw is kept.
    Point3DFloat p;
    const auto before = calc->context.rng.State();
    region->RandPtInPrimitiveNotHole(calc->context.rng, p, nullptr);
    EXPECT_NE(calc->context.rng.State(), before);
}

TEST_F(RegionTest, HolesFillingTheRegionEndWithAnError) {
    auto region = Region({});
    region->become<Cube>();
    region->center = Point3DFloat(0, 0, 0);
    region->as<Cube>().sideLen = 1;
    testing::TempDir d;
    // A sphere of radius 5 around the origin covers the whole unit cube, so each draw lands in the
    // hole. The sampler has to give up with an error instead of looping forever.
    const std::string path = d.write("holes.Int",
                                     "t\nholes\nNumber of crystals:\t1\nTotal volume:\t1\n"
                                     "1\t0\t0\t0\t5\t0\t0\n");
    stringFile file(false, path);
    std::unique_ptr<HoleSet> holesOwner = ReadHoleSet(calc->context, 100, file);
    HoleSet& holes = *holesOwner;
    Point3DFloat p;
    EXPECT_THROW(region->RandPtInPrimitiveNotHole(calc->context.rng, p, &holes), MessageError);
}

TEST_F(RegionTest, CopiesAreDeep) {
    auto region = Region({{1, 1, 1}, {2, 2, 2}});
    MakeBoxFacets(*region, {0, 0, 0}, {3, 3, 3});
    region->exscribedBox = CubeShape({1.5, 1.5, 1.5}, 3);
    region->hullPoints = std::make_unique<NumPtArray>(*region->crystals);
    region->xMin = NumberedPt({1, 1, 1}, 0);
    region->crystals->boundsKind = 1;

    BoundingBox copy(*region);
    ASSERT_TRUE(copy.crystals && copy.hullPoints && copy.exscribedBox);
    EXPECT_NE(copy.crystals.get(), region->crystals.get());
    EXPECT_EQ(copy.crystals->size(), 2u);
    EXPECT_EQ(copy.crystals->boundsKind, 1);
    EXPECT_EQ(copy.hullPoints->size(), 2u);
    EXPECT_EQ(copy.xMin.number, 0);
    // Removing from the copy must leave the source at two crystals, which shows that the arrays
    // are not shared.
    copy.crystals->RemoveItem(0);
    EXPECT_EQ(region->crystals->size(), 2u);

    // Copy: the extreme points keep their values, the rest follows the source.
    auto other = Region({{7, 7, 7}});
    other->xMin = NumberedPt({-9, 0, 0}, 3);
    // Unlike the copy constructor, Copy leaves the target's extreme points alone, so xMin keeps
    // its number 3.
    other->Copy(*region);
    EXPECT_EQ(other->crystals->size(), 2u);
    EXPECT_EQ(other->sides().size(), 12u);
    EXPECT_EQ(other->xMin.number, 3);
    ASSERT_TRUE(other->hullPoints);
    auto bare = Region({});
    // Copying from a region without crystals, hull points or companions must clear what the target
    // held, not leave stale data behind.
    bare->crystals.reset();
    other->Copy(*bare);
    EXPECT_FALSE(other->crystals);
    EXPECT_FALSE(other->hullPoints);
    EXPECT_FALSE(other->exscribedBox);
}

}  // namespace
}  // namespace korvale
