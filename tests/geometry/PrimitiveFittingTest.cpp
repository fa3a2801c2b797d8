// Primitive fitting, checked by the defining properties of its results: an
// exscribed shape holds every centre and shrinks no further; an inscribed one
// lies inside the region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HullChecks.h"
#include "RegionFixture.h"
#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "engine/StatedBounds.h"
#include "geometry/PrimitiveFitting.h"
#include "io/HullExport.h"

namespace korvale::testing {
namespace {

// Fits rectangular prisms and cylinders around or inside small sets of crystal centres and checks
// the geometry of what comes back. The helpers build a region from points, stated bounds or a
// cube's hull; Fit then writes the shape settings and runs the search, which changes that region
// in place. The tests read the new shape, centre and dimensions from the region, and progress
// titles, alerts and log text from the recording host and the log. Settings such as the seed,
// trial count and shrink amount have to be in prefs before Fit is called. The last two tests skip
// the search and call the centring step and the containment check directly.
class PrimitiveFittingTest : public ::testing::Test, protected RegionFixture {
  protected:
    // Shape 1 asks for a rectangular prism and 2 for a cylinder; other values leave the region as
    // it is. The options are built from the calculation context after prefs is written, so this
    // works only while the context sees the fixture's prefs.
    void Fit(BoundingBox& r, std::int16_t shape, bool exscribed) {
        prefs.sampleShape = shape;
        prefs.exscribedPrimitive = exscribed;
        FindBestPrimitive(calc->context, PrimitiveOptionsFrom(calc->context.prefs), r);
    }

    // The two opposite corners double as the region's only crystals. The bounds must be stored
    // before SetToStatedPrism, which is given no arguments of its own.
    std::unique_ptr<BoundingBox> StatedPrism(const Point3DFloat& lo, const Point3DFloat& hi) {
        auto r = Region({lo, hi});
        r->crystals->boundsLow = lo;
        r->crystals->boundsHigh = hi;
        r->SetToStatedPrism();
        return r;
    }

    // Returns a region whose shape is a FacetSet. The bits of i choose the corner: i = 5 gives
    // (side, 0, side).
    std::unique_ptr<BoundingBox> CubeHull(double side) {
        std::vector<Point3DFloat> pts;
        for (int i = 0; i < 8; ++i)
            pts.push_back({(i & 1) ? side : 0, (i & 2) ? side : 0, (i & 4) ? side : 0});
        // The inner points are drawn for a cube of side 2 and scaled by side / 2, so they stay
        // between 0.05 and 0.95 of the side and the corners alone decide the hull.
        for (const Point3DFloat& p : RandomPoints(3, 20, {0.1, 0.1, 0.1}, {1.9, 1.9, 1.9}))
            pts.push_back(p * (side / 2));
        auto r = Region(pts);
        FindSampleRegion(calc->context, *r, ExportBoxData, false);
        return r;
    }
};

// Any index other than 0 or 1 yields z, so callers must keep to 0, 1 and 2.
double Axis(const Point3DFloat& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

// Corners of [0,2] x [0,3] x [0,1] with points inside.
std::vector<Point3DFloat> BoxData() {
    // The random points keep 0.05 away from the faces, so the eight corners set the extremes and
    // the extent is exactly 2 by 3 by 1.
    std::vector<Point3DFloat> pts = RandomPoints(11, 30, {0.05, 0.05, 0.05}, {1.95, 2.95, 0.95});
    for (int i = 0; i < 8; ++i)
        pts.push_back({(i & 1) ? 2.0 : 0, (i & 2) ? 3.0 : 0, (i & 4) ? 1.0 : 0});
    return pts;
}

// Twelve points on the circle of radius 1 about the z axis, z from 0 to 2,
// with points inside.
std::vector<Point3DFloat> DiscData() {
    std::vector<Point3DFloat> pts;
    for (int k = 0; k < 12; ++k) {
        // Steps of 30 degrees. Since k % 3 sets the height, the points furthest out along x and y
        // (k = 0, 3, 6, 9) all lie at z = 0, while the other levels still fix the height at 2.
        const double a = k * kPi / 6;
        pts.push_back({std::cos(a), std::sin(a), (k % 3) * 1.0});
    }
    // A corner of this square is about 0.85 from the axis, so the inner points never reach the
    // circle of radius 1 that has to limit the fit.
    for (const Point3DFloat& p : RandomPoints(4, 30, {-0.6, -0.6, 0.1}, {0.6, 0.6, 1.9}))
        pts.push_back(p);
    return pts;
}

TEST_F(PrimitiveFittingTest, ExscribedPrismHoldsEveryCentreAndShrinksNoFurther) {
    StartLog();
    const std::vector<Point3DFloat> pts = BoxData();
    const Point3DFloat extent(2, 3, 1);
    // The search draws random numbers, so the properties are checked for several seeds rather than
    // one lucky run. The seed must be in prefs before ReseedGenerators is called.
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        prefs.seed = seed;
        calc->ReseedGenerators();
        auto r = Region(pts);
        Fit(*r, 1, true);

        ASSERT_TRUE(r->is<RectPrism>());
        const Point3DFloat c = r->center.point, d = r->as<RectPrism>().dimensions;
        for (int a = 0; a < 3; ++a) {
            // Doubled because dimensions are full widths, while distances from the centre are
            // half-widths.
            double reach = 0;  // twice the largest distance from the centre
            for (const Point3DFloat& p : pts)
                reach = std::fmax(reach, 2 * std::fabs(Axis(p, a) - Axis(c, a)));
            EXPECT_LE(reach, Axis(d, a)) << "axis " << a;
            // One more shrink step (a thousandth) would lose a centre.
            EXPECT_GT(reach, Axis(d, a) * (1 - 0.0011)) << "axis " << a;
            // The fit may not grow beyond its start, which is 1.0001 times the extent. Together
            // with the first check this pins the centre: along x the reach is 2 + 2|c.x - 1| and
            // may not exceed 2.0002, so the centre stays within 0.0001 of the middle.
            EXPECT_LE(Axis(d, a), 1.0001 * Axis(extent, a)) << "axis " << a;
        }
        ASSERT_TRUE(r->inscribedBox);
        EXPECT_TRUE(r->inscribedBox->is<RectPrism>());
        // Compared exactly, not within a tolerance: the inscribed box has to carry the same
        // numbers as the fitted region.
        EXPECT_EQ(r->inscribedBox->center.point.x, c.x);
        EXPECT_EQ(r->inscribedBox->as<RectPrism>().dimensions.z, d.z);
    }
    const RecordingHost::Setup& s = host.setups.back();
    EXPECT_EQ(s.progMessage, "Looking for best rectangular prism to fit around dataset...");
    EXPECT_EQ(s.min, 1);
    EXPECT_EQ(s.max, 100);
    EXPECT_EQ(s.cur, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("\tFound starting primitive:\n"
                       "\t\t center = (1.000000, 1.500000, 0.500000); dimensions = (2.000200, "
                       "3.000300, 1.000100)\n"
                       "\tAdjusted the primitive.  It is now this:\n"
                       "\t\t center = ("),
              std::string::npos)
        << log;
}

TEST_F(PrimitiveFittingTest, ExscribedCylinderHoldsItsCentresAndKeepsItsHeight) {
    StartLog();
    const std::vector<Point3DFloat> pts = DiscData();
    auto r = Region(pts);
    Fit(*r, 2, true);

    ASSERT_TRUE(r->is<Cylinder>());
    // Exact equality shows that only the radius shrinks; the height keeps its starting value of
    // 1.0001 times the spread in z.
    EXPECT_EQ(r->as<Cylinder>().ht, 1.0001 * 2);
    const Point3DFloat c = r->center.point;
    double reach = 0;
    for (const Point3DFloat& p : pts) {
        const double h = std::hypot(p.x - c.x, p.y - c.y);
        EXPECT_LT(h, r->as<Cylinder>().rad);
        EXPECT_LE(std::fabs(p.z - c.z), r->as<Cylinder>().ht / 2);
        reach = std::fmax(reach, h);
    }
    EXPECT_GT(reach, r->as<Cylinder>().rad * (1 - 0.0011));
    EXPECT_EQ(host.setups.back().progMessage, "Looking for best cylinder to fit around dataset...");
    const std::string log = Log();
    // The extreme points of the preparation step are logged in between.
    const std::size_t announced = log.find(
        "Trying to Find the Best Cylindrical Primitive, as selected by the user.\n"
        "Looked for bounding crystal centers");
    const std::size_t start = log.find(
        "\tFound starting primitive:\n"
        "\t\t center = (0.000000, 0.000000, 1.000000); ht = 2.000200; rad = 1.250000\n"
        "\tAdjusted the primitive.  It is now this:\n");
    ASSERT_NE(announced, std::string::npos) << log;
    // Both positions must be found before they are compared. A missing start would be npos, the
    // largest value, and the order check below would then pass wrongly.
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_LT(announced, start);
    EXPECT_NE(log.find("\tShrunk the primitive.  It is now this:\n"), std::string::npos);
}

TEST_F(PrimitiveFittingTest, ShrinkSettingTrimsTheExscribedShape) {
    for (std::int16_t shape : {1, 2}) {
        SCOPED_TRACE(shape);
        const std::vector<Point3DFloat> pts = shape == 1 ? BoxData() : DiscData();
        std::unique_ptr<BoundingBox> r[2];
        for (int k = 0; k < 2; ++k) {
            prefs.shrinkExscribedPrimitive = k ? 0.2 : 0;
            // Reseeding gives both runs the same random draws, so the centres match exactly and
            // the sizes differ by the shrink setting alone.
            calc->ReseedGenerators();
            r[k] = Region(pts);
            Fit(*r[k], shape, true);
        }
        EXPECT_EQ(r[0]->center.point.x, r[1]->center.point.x);
        EXPECT_EQ(r[0]->center.point.y, r[1]->center.point.y);
        if (shape == 1) {
            const Point3DFloat &d0 = r[0]->as<RectPrism>().dimensions,
                               &d1 = r[1]->as<RectPrism>().dimensions;
            EXPECT_NEAR(d0.x - d1.x, 0.2, 1e-12);
            EXPECT_NEAR(d0.y - d1.y, 0.2, 1e-12);
            EXPECT_NEAR(d0.z - d1.z, 0.2, 1e-12);
        } else {
            // The setting is taken off full widths, so 0.2 costs the height 0.2 but the radius
            // only 0.1.
            EXPECT_NEAR(r[0]->as<Cylinder>().rad - r[1]->as<Cylinder>().rad, 0.1, 1e-12);
            EXPECT_NEAR(r[0]->as<Cylinder>().ht - r[1]->as<Cylinder>().ht, 0.2, 1e-12);
        }
    }
}

TEST_F(PrimitiveFittingTest, ExscribedShapesWithoutRoomEndWithAClearError) {
    struct Case {
        const char* name;
        std::int16_t shape;
        std::vector<Point3DFloat> pts;
        const char* text;
    };
    // Each text is a fragment that the message must contain, and the axes it names are those
    // without spread. In the last case the middle is (1, 1) and the half-width 1, so the starting
    // radius is 1.25 while each centre is about 1.414 from the axis.
    const Case cases[] = {
        {"prism, no crystals",
         1,
         {},
         "No primitive can be fitted around the crystals of the "
         "dataset: it holds no crystals."},
        {"cylinder, no crystals", 2, {}, "it holds no crystals."},
        {"prism, one crystal",
         1,
         {{1, 2, 3}},
         "No rectangular prism can be fitted around the crystals of the dataset: their centres "
         "do not spread along x y z, so it would have no volume."},
        {"prism, one level", 1, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, "along z,"},
        {"cylinder, one vertical line", 2, {{1, 1, 0}, {1, 1, 2}, {1, 1, 1}}, "across x and y"},
        {"cylinder, one level", 2, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, "along z,"},
        // The corners of a square lie beyond the starting radius, 1.25 half-widths.
        {"cylinder, empty start",
         2,
         {{0, 0, 0}, {2, 0, 1}, {0, 2, 2}, {2, 2, 3}},
         "No cylinder can be fitted around the crystals of the dataset: the starting cylinder, "
         "centred between the extreme crystal centres, holds none of them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Region(c.pts);
        try {
            Fit(*r, c.shape, true);
            ADD_FAILURE() << "no error";
        } catch (const MessageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

TEST_F(PrimitiveFittingTest, InscribedPrismLiesInsideTheRegion) {
    prefs.MCReps = 300;
    StartLog();
    {
        SCOPED_TRACE("stated prism");
        auto r = StatedPrism({0, 0, 0}, {4, 2, 1});
        Fit(*r, 1, false);
        ASSERT_TRUE(r->is<RectPrism>());
        // h holds half-widths, so c - h and c + h are the faces compared with the stated bounds.
        const Point3DFloat c = r->center.point, h = r->as<RectPrism>().dimensions / 2;
        EXPECT_GE(c.x - h.x, 0);
        EXPECT_GE(c.y - h.y, 0);
        EXPECT_GE(c.z - h.z, 0);
        EXPECT_LE(c.x + h.x, 4);
        EXPECT_LE(c.y + h.y, 2);
        EXPECT_LE(c.z + h.z, 1);
        // Staying inside is not enough, since a tiny prism would pass. The stated prism has volume
        // 4 * 2 * 1 = 8, and the fit must fill 95 percent of it.
        EXPECT_GT(r->Volume(), 0.95 * 8);
    }
    {
        SCOPED_TRACE("hull of a cube");
        auto r = CubeHull(2);
        const SideSet hull(*r);  // the region's facets go when it takes the prism
        Fit(*r, 1, false);
        ASSERT_TRUE(r->is<RectPrism>());
        const Point3DFloat c = r->center.point, h = r->as<RectPrism>().dimensions / 2;
        // The hull is convex, so a prism whose eight corners are inside it lies inside entirely.
        for (int i = 0; i < 8; ++i) {
            const Point3DFloat corner(c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y),
                                      c.z + ((i & 4) ? h.z : -h.z));
            EXPECT_LE(WorstOutside(hull, corner), 1e-12);
        }
        EXPECT_GT(r->Volume(), 0.9 * 8);
        ASSERT_TRUE(r->inscribedBox);
        EXPECT_TRUE(r->inscribedBox->is<RectPrism>());
        EXPECT_TRUE(r->exscribedBox);  // the hull's enclosing cube stays
    }
    EXPECT_EQ(host.setups.back().progMessage,
              "Looking for best primitive to fit in bounding box...");
    // The progress range follows the number of trials set in MCReps.
    EXPECT_EQ(host.setups.back().max, 300);
    EXPECT_NE(Log().find("\tFound RP primitive:\t\t center = ("), std::string::npos);
}

TEST_F(PrimitiveFittingTest, InscribedCylinderLiesInsideTheRegion) {
    StartLog();
    {
        SCOPED_TRACE("stated cylinder");
        // One crystal is enough here, because the shape comes from the stated centre, radius and
        // height set below.
        auto r = Region({{0, 0, 0}});
        r->crystals->cylCentre = {0, 0, 1};
        r->crystals->cylRadius = 1;
        r->crystals->cylHeight = 2;
        r->SetToStatedCylinder();
        Fit(*r, 2, false);
        ASSERT_TRUE(r->is<Cylinder>());
        const Point3DFloat c = r->center.point;
        // A circle lies within the unit circle when its centre's distance from the axis plus its
        // own radius does not exceed 1.
        EXPECT_LT(std::hypot(c.x, c.y) + r->as<Cylinder>().rad, 1);
        EXPECT_GE(c.z - r->as<Cylinder>().ht / 2, 0);
        EXPECT_LE(c.z + r->as<Cylinder>().ht / 2, 2);
        EXPECT_GT(r->Volume(), 0.9 * 2 * kPi);
    }
    {
        SCOPED_TRACE("hull of a cube");
        auto r = CubeHull(2);
        const SideSet hull(*r);  // the region's facets go when it takes the cylinder
        Fit(*r, 2, false);
        ASSERT_TRUE(r->is<Cylinder>());
        const Point3DFloat c = r->center.point;
        const Cylinder& cyl = r->as<Cylinder>();
        // Between the rim probes the true rim may stand out by 1 - cos(pi/100).
        for (int k = 0; k < 360; ++k)
            for (double dz : {-cyl.ht / 2, cyl.ht / 2}) {
                const double a = k * kPi / 180;
                const Point3DFloat p(c.x + cyl.rad * std::cos(a), c.y + cyl.rad * std::sin(a),
                                     c.z + dz);
                // 1 - cos(pi/100) is about 0.00049, so 0.0006 of the radius covers the gap between
                // probes with little to spare.
                EXPECT_LE(WorstOutside(hull, p), 0.0006 * cyl.rad);
            }
        // The largest upright cylinder in a cube of side 2 has radius 1 and height 2, hence the
        // volume 2 * pi.
        EXPECT_GT(r->Volume(), 0.9 * 2 * kPi);
    }
    EXPECT_EQ(host.setups.back().progMessage,
              "Looking for best primitive to fit in bounding box...");
    EXPECT_EQ(host.setups.back().max, 6);
    const std::string log = Log();
    EXPECT_NE(log.find("\tFound starting primitive:\t\t center = (0.000000, 0.000000, 1.000000); "
                       "ht = 2.000000; rad = 1.000000\n"),
              std::string::npos);
    EXPECT_NE(log.find("\tFound Cyl primitive:\n\t\t center = ("), std::string::npos);
}

TEST_F(PrimitiveFittingTest, BadShapeWhenTheRegionOffersNoRoom) {
    prefs.MCReps = 100;
    for (std::int16_t shape : {1, 2}) {
        SCOPED_TRACE(shape);
        // The host outlives each pass, so old alerts must go before exactly one is expected.
        host.alerts.clear();
        auto r = CubeHull(2);
        r->center = Point3DFloat(20, 20, 20);  // no room anywhere near the centre
        EXPECT_THROW(Fit(*r, shape, false), PrimitiveFitFailed);
        ASSERT_EQ(host.alerts.size(), 1u);
        const RecordingHost::Alert& a = host.alerts[0];
        EXPECT_EQ(a.title, "Bad Shape");
        EXPECT_EQ(a.message,
                  "I couldn't make an inscribed box after many tries.  You should inspect the "
                  "crystal array for an outlier, which is the typical cause of this error.");
        EXPECT_TRUE(a.buttons.empty());
        EXPECT_EQ(a.defaultButton, -1);
        // A failed fit must leave the hull in place instead of a half-made primitive.
        EXPECT_TRUE(r->is<FacetSet>());
    }
}

TEST_F(PrimitiveFittingTest, OtherShapeSettingsLeaveTheRegion) {
    auto r = CubeHull(2);
    const std::size_t facets = r->sides().size();
    // Counted after the hull is built, so only a progress setup made by Fit could change the
    // number.
    const std::size_t setups = host.setups.size();
    for (std::int16_t shape : {0, 3, -1}) {
        Fit(*r, shape, true);
        Fit(*r, shape, false);
    }
    EXPECT_TRUE(r->is<FacetSet>());
    EXPECT_EQ(r->sides().size(), facets);
    EXPECT_EQ(host.setups.size(), setups);
}

TEST_F(PrimitiveFittingTest, PutPrimInMiddleCentresInTheRoom) {
    auto region = StatedPrism({0, 0, 0}, {4, 4, 4});
    struct Case {
        Point3DFloat start, dims;
        int divisor;
        Point3DFloat expected;
        double tolerance;  // one step
    };
    // The tolerances are a hundredth of an edge divided by the size of the divisor: edge 1 with
    // divisor 4 gives 0.0025, and the longest edge, 3, gives 0.03. In the last case the prism
    // reaches -0.5, outside the region, and the zero tolerance demands that it has not moved at
    // all.
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, 1, {2, 2, 2}, 0.01},
        {{0.6, 3, 2}, {1, 2, 3}, -1, {2, 2, 2}, 0.03},
        {{1, 1, 1}, {1, 1, 1}, 4, {2, 2, 2}, 0.0025},
        {{0, 0, 0}, {1, 1, 1}, 1, {0, 0, 0}, 0},  // not fitting: stays where it is
    };
    for (const Case& c : cases) {
        SideSet p;
        p.become<RectPrism>();
        p.center = c.start;
        p.SetDimensions(c.dims);
        PutPrimInMiddle(p, *region, c.divisor);
        EXPECT_NEAR(p.center.point.x, c.expected.x, c.tolerance);
        EXPECT_NEAR(p.center.point.y, c.expected.y, c.tolerance);
        EXPECT_NEAR(p.center.point.z, c.expected.z, c.tolerance);
    }
}

TEST_F(PrimitiveFittingTest, PrimitiveInBoxProbesCornersAndRims) {
    auto region = StatedPrism({-1, -1, -1}, {1, 1, 1});
    struct Case {
        const char* name;
        ShapeData shape;
        Point3DFloat centre;
        bool inside;
    };
    // The shifted prisms have half-width 0.9: moved by 0.1 the far face lands on 1 and still
    // counts as inside, moved by 0.11 it reaches 1.01. The first rim probe of the wider cylinder
    // lies at 1.001 * cos(pi/100), about 1.0005, just outside; a radius of 1.0004 would slip
    // between the probes.
    const Case cases[] = {
        {"cube touching the faces", Cube{2}, {0, 0, 0}, true},
        {"cube a little too big", Cube{2.0001}, {0, 0, 0}, false},
        {"prism filling the box", RectPrism{{2, 2, 2}}, {0, 0, 0}, true},
        {"prism shifted", RectPrism{{1.8, 2, 2}}, {0.1, 0, 0}, true},
        {"prism shifted too far", RectPrism{{1.8, 2, 2}}, {0.11, 0, 0}, false},
        {"prism too tall", RectPrism{{2, 2, 2.01}}, {0, 0, 0}, false},
        // The rim probes lie at angles pi/100 .. pi/4 of each octant.
        {"cylinder of the box's width", Cylinder{1, 2}, {0, 0, 0}, true},
        {"cylinder a little wider", Cylinder{1.001, 2}, {0, 0, 0}, false},
        {"cylinder too tall", Cylinder{0.5, 2.01}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SideSet p;
        p.SetShape(c.shape);
        p.center = c.centre;
        EXPECT_EQ(region->PrimitiveInBox(p), c.inside) << c.name;
    }
    // A set of facets is neither cube, prism nor cylinder, so it has to raise an error rather than
    // return an answer.
    SideSet facets;
    MakeUnitTetrahedron(facets);
    try {
        region->PrimitiveInBox(facets);
        ADD_FAILURE() << "no error";
    } catch (const MessageError& e) {
        EXPECT_STREQ(e.what(), "There was a problem in PrimitiveInBox");
    }
}

}  // namespace
}  // namespace korvale::testing
