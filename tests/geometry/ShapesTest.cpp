// Facets and the four shape kinds: point tests on and just off each
// boundary, volumes, aspect ratios, random points, facet bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "ShapeFixtures.h"
#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "crystals/CrystalArray.h"
#include "geometry/Side.h"
#include "geometry/SideSet.h"

namespace korvale {
namespace {

using testing::MakeBoxFacets;
using testing::MakeUnitTetrahedron;

// Tests Side, a triangular facet, and SideSet, which holds one of four shape kinds, against values
// worked out by hand. The small builders below return shapes by value, and most tests run a table
// of cases whose labels identify a failing row. The random tests run generators with equal seeds
// side by side: equal points show repeatability, and equal final states show how many draws a
// point costs. The last part edits facet lists and checks winding, centres and copies, where
// vertex numbers matter as well as coordinates.
SideSet CubeAt(const Point3DFloat& c, double side) {
    SideSet s;
    s.SetShape(Cube{side});
    s.center = c;
    return s;
}

// The dimensions are full edges, so the prism reaches half of each to either side of the centre.
SideSet PrismAt(const Point3DFloat& c, const Point3DFloat& dims) {
    SideSet s;
    s.SetShape(RectPrism{dims});
    s.center = c;
    return s;
}

// The axis runs along z and the height is centred: the ends are at c.z - h / 2 and c.z + h / 2.
SideSet CylinderAt(const Point3DFloat& c, double r, double h) {
    SideSet s;
    s.SetShape(Cylinder{r, h});
    s.center = c;
    return s;
}

// Carries no enclosing cube. Tests that draw random points from it attach one first, since facet
// sets are sampled through that cube.
SideSet Tetrahedron() {
    SideSet s;
    MakeUnitTetrahedron(s);
    return s;
}

// ---- Side ------------------------------------------------------------------

TEST(SideTest, AreaIsHalfTheCrossProduct) {
    Side s(NumberedPt({0, 0, 0}, 0), NumberedPt({2, 0, 0}, 1), NumberedPt({0, 3, 0}, 2));
    EXPECT_DOUBLE_EQ(s.Area(), 3.0);
    // Two edges are (-1, 1, 0) and (-1, 0, 1). Their cross product is (1, 1, 1), so the area is
    // half of the square root of 3.
    Side tilted(NumberedPt({1, 0, 0}, 0), NumberedPt({0, 1, 0}, 1), NumberedPt({0, 0, 1}, 2));
    EXPECT_NEAR(tilted.Area(), std::sqrt(3.0) / 2, 1e-15);
}

TEST(SideTest, AwayVectAndInVectFollowTheSideOfThePoint) {
    // (pt3 - pt1) x (pt2 - pt1) = (0,1,0) x (1,0,0) = (0,0,-1).
    Side s(NumberedPt({0, 0, 0}, 0), NumberedPt({1, 0, 0}, 1), NumberedPt({0, 1, 0}, 2));
    // The expected z is that of the unit normal pointing away from the point. Where the point has
    // no side, the normal keeps the direction that the vertex order gives it.
    struct Case {
        Point3DFloat p;
        double awayZ;
    } cases[] = {
        {{0.2, 0.2, 5}, -1},  // above: away points down
        {{0.2, 0.2, -5}, 1},  // below: away points up
        {{3, -2, 0}, -1},     // in the plane: the normal itself
        {{0, 0, 0}, -1},      // on pt1: undefined angle, the normal itself
    };
    for (const Case& c : cases) {
        Point3DFloat a = s.AwayVect(c.p);
        EXPECT_DOUBLE_EQ(a.x, 0);
        EXPECT_DOUBLE_EQ(a.y, 0);
        EXPECT_DOUBLE_EQ(a.z, c.awayZ) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // MakeInVect stores the opposite choice, the normal toward the given point. With the point at
    // z = 2 it is +z.
    s.MakeInVect(Point3DFloat(0.1, 0.1, 2));
    EXPECT_DOUBLE_EQ(s.inVect.z, 1);
}

TEST(SideTest, IsWithoutOnlyStrictlyBeyondThePlane) {
    Side s(NumberedPt({0, 0, 0}, 0), NumberedPt({1, 0, 0}, 1), NumberedPt({0, 1, 0}, 2));
    // IsWithout judges by inVect, so it must be set first. Here the inner side is z > 0.
    s.inVect = {0, 0, 1};
    EXPECT_TRUE(s.IsWithout(Point3DFloat(0.3, 0.3, -1e-9)));
    EXPECT_FALSE(s.IsWithout(Point3DFloat(0.3, 0.3, 1e-9)));
    // The point is far outside the triangle, yet the answer depends on the plane alone.
    EXPECT_FALSE(s.IsWithout(Point3DFloat(5, -7, 0)));  // in the plane
    EXPECT_FALSE(s.IsWithout(Point3DFloat(0, 0, 0)));   // pt1 itself
    EXPECT_TRUE(s.IsWithout(NumberedPt({0.5, 0.5, -2}, 9)));
}

TEST(SideTest, PointOnSideComparesCoordinatesNotNumbers) {
    Side s(NumberedPt({0, 0, 0}, 0), NumberedPt({1, 0, 0}, 1), NumberedPt({0, 1, 0}, 2));
    EXPECT_TRUE(s.PointOnSide(NumberedPt({1, 0, 0}, 77)));
    // The comparison is exact: an error of 1e-12 in one coordinate already makes it a different
    // point, even though the number matches.
    EXPECT_FALSE(s.PointOnSide(NumberedPt({1, 0, 1e-12}, 1)));
    EXPECT_TRUE(s.PointOnSide(Point3DFloat(0, 1, 0)));
}

TEST(SideTest, CopiesCarryEverything) {
    Side s(NumberedPt({0, 0, 0}, 4), NumberedPt({1, 0, 0}, 5), NumberedPt({0, 1, 0}, 6));
    // Two of the three flags are set, so a copy that mixed them up or dropped one would be
    // noticed.
    s.shared12 = true;
    s.shared23 = true;
    s.inVect = {0, 0, 1};
    Side t;
    EXPECT_FALSE(t.shared12 || t.shared13 || t.shared23);
    t = s;
    EXPECT_EQ(t.pt3.number, 6);
    EXPECT_TRUE(t.shared12 && t.shared23 && !t.shared13);
    EXPECT_EQ(t.inVect.z, 1);
}

// ---- Point tests -------------------------------------------------------

struct PointCase {
    const char* what;
    // A builder instead of a finished shape: each row makes its own, so no row depends on another.
    SideSet (*make)();
    Point3DFloat p;
    double margin;
    bool inside;
};

// Spans x from 0 to 2, y from 1 to 3 and z from 2 to 4, the limits used by the cube rows below.
SideSet MakeCube() { return CubeAt({1, 2, 3}, 2); }
SideSet MakePrism() { return PrismAt({0, 0, 0}, {2, 4, 6}); }
SideSet MakeCylinder() { return CylinderAt({0, 0, 0}, 1, 2); }
SideSet MakeTetra() { return Tetrahedron(); }
SideSet MakeEmptySides() { return SideSet(); }
// The offset moves the cube to x between 9 and 11 while its stored centre stays at the origin.
SideSet MakeShiftedCube() {
    SideSet s = CubeAt({0, 0, 0}, 2);
    s.offset = {10, 0, 0};
    return s;
}

TEST(SideSetTest, PointsOnAndJustOffEachBoundary) {
    // Small enough to count as just off a face, yet far larger than the rounding error at these
    // coordinates.
    const double e = 1e-9;
    // Faces of cubes and prisms and the ends of a cylinder count as inside, but its curved surface
    // does not. The margin has no effect on the cube. For facets it is the distance a point must
    // keep from each plane, and a negative one allows points slightly outside. On the slanted face
    // the sum of the coordinates decides: 3 x 0.3 = 0.9 is inside, 3 x 0.34 = 1.02 is not.
    const PointCase cases[] = {
        {"cube centre", MakeCube, {1, 2, 3}, 0, true},
        {"cube face", MakeCube, {2, 2, 3}, 0, true},
        {"cube corner", MakeCube, {0, 1, 2}, 0, true},
        {"cube beyond face", MakeCube, {2 + e, 2, 3}, 0, false},
        {"cube beyond low z", MakeCube, {1, 2, 2 - e}, 0, false},
        {"cube margin ignored", MakeCube, {2, 2, 3}, 1.0, true},
        {"prism face y", MakePrism, {0, 2, 0}, 0, true},
        {"prism corner", MakePrism, {-1, -2, -3}, 0, true},
        {"prism beyond z", MakePrism, {0, 0, 3 + e}, 0, false},
        {"prism beyond x", MakePrism, {-1 - e, 0, 0}, 0, false},
        {"cylinder at radius", MakeCylinder, {1, 0, 0}, 0, false},
        {"cylinder inside radius", MakeCylinder, {1 - e, 0, 0}, 0, true},
        {"cylinder top", MakeCylinder, {0, 0, 1}, 0, true},
        {"cylinder above top", MakeCylinder, {0, 0, 1 + e}, 0, false},
        {"cylinder corner of its square", MakeCylinder, {0.75, 0.75, 0}, 0, false},
        {"tetra inside", MakeTetra, {0.3, 0.3, 0.3}, 0, true},
        {"tetra beyond slanted face", MakeTetra, {0.34, 0.34, 0.34}, 0, false},
        {"tetra in base plane", MakeTetra, {0.2, 0.2, 0}, 0, true},
        {"tetra just below base", MakeTetra, {0.2, 0.2, -1e-7}, 0, false},
        {"tetra just below base, tolerant", MakeTetra, {0.2, 0.2, -1e-7}, -0.00001, true},
        {"tetra near base, strict", MakeTetra, {0.2, 0.2, 1e-7}, 0.001, false},
        {"tetra on a vertex", MakeTetra, {1, 0, 0}, 0, true},
        {"no facets: far away", MakeEmptySides, {1e6, -1e6, 3}, 0, true},
        {"offset cube: moved centre", MakeShiftedCube, {10.5, 0, 0}, 0, true},
        {"offset cube: old centre", MakeShiftedCube, {0, 0, 0}, 0, false},
    };
    for (const PointCase& c : cases) {
        SideSet s = c.make();
        EXPECT_EQ(s.RawPointInBox(c.p, c.margin), c.inside) << c.what;
    }
}

TEST(SideSetTest, SizeDataOfAnotherKindIsOutOfReach) {
    SideSet cube = CubeAt({0, 0, 0}, 2);
    // Asking for the data of a kind the shape does not have throws instead of returning unrelated
    // values. The two-argument SetDimensions is refused on a cube as well.
    EXPECT_THROW(cube.as<RectPrism>(), ProgrammingError);
    EXPECT_THROW(cube.GetSideLenPt(), ProgrammingError);
    EXPECT_THROW(cube.SetDimensions(1.0, 2.0), ProgrammingError);
    EXPECT_THROW(cube.sides(), ProgrammingError);
    EXPECT_THROW(cube.PushSide(Side()), ProgrammingError);
    EXPECT_EQ(cube.as<Cube>().sideLen, 2);

    // Setting the kind a shape has keeps its size; another kind starts at nil.
    cube.become<Cube>();
    EXPECT_EQ(cube.as<Cube>().sideLen, 2);
    // The change of kind discards the cube's edge, so the new cylinder has zero radius and height
    // until they are set.
    cube.become<Cylinder>();
    EXPECT_EQ(cube.as<Cylinder>().rad, 0);
    EXPECT_EQ(cube.as<Cylinder>().ht, 0);
    EXPECT_FALSE(cube.is<Cube>());
}

// ---- Volumes and aspect ratios -----------------------------------------------

TEST(SideSetTest, VolumesAndAspectRatios) {
    SideSet box;
    MakeBoxFacets(box, {-1, -2, 0}, {3, 1, 2});  // 4 x 3 x 2
    // For a cylinder the ratio compares height with radius, not with diameter, and puts the larger
    // on top: radius 1 and height 2 give 2, radius 2 and height 1 also give 2. Facet sets, with or
    // without facets, report -1.
    const struct {
        const char* what;
        SideSet s;
        double volume;
        double ratio;
    } cases[] = {
        {"cube 2", CubeAt({5, 5, 5}, 2), 8, 1},
        {"prism 2x3x4", PrismAt({0, 0, 0}, {2, 3, 4}), 24, 2},
        {"cylinder r1 h2", CylinderAt({0, 0, 0}, 1, 2), 2 * kPi, 2},
        {"cylinder r1 h4", CylinderAt({0, 0, 0}, 1, 4), 4 * kPi, 4},
        {"cylinder r2 h1", CylinderAt({0, 0, 0}, 2, 1), 4 * kPi, 2},
        {"tetrahedron", Tetrahedron(), 1.0 / 6, -1},
        {"facet box 4x3x2", box, 24, -1},
        {"no facets", SideSet(), 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.s.Volume(), c.volume, 1e-12) << c.what;
        EXPECT_DOUBLE_EQ(c.s.AspectRatio(), c.ratio) << c.what;
    }
}

TEST(SideSetTest, TetrahedronVolumeIsTheDeterminantOverSix) {
    // A tetrahedron with edges along the axes of lengths 2, 3, 4: 24 / 6.
    EXPECT_NEAR(SideSet::TetrahedronVolume({1, 1, 1}, {3, 1, 1}, {1, 4, 1}, {1, 1, 5}), 4.0, 1e-12);
    // Order does not matter (absolute value); flat ones are empty.
    EXPECT_NEAR(SideSet::TetrahedronVolume({1, 4, 1}, {3, 1, 1}, {1, 1, 1}, {1, 1, 5}), 4.0, 1e-12);
    // All four points lie in the plane z = 0. With whole-number coordinates the determinant is
    // exactly zero, so no tolerance is needed.
    EXPECT_EQ(SideSet::TetrahedronVolume({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 3, 0}), 0.0);
}

// ---- Random points -------------------------------------------------------------

struct RandomCase {
    const char* what;
    SideSet s;
};

std::vector<RandomCase> RandomShapes() {
    SideSet tetra = Tetrahedron();
    // The cube spans 0 to 1 on each axis and encloses the tetrahedron. The tetrahedron fills a
    // sixth of it, so about six tries are needed for each accepted point.
    tetra.exscribedBox = std::make_unique<SideSet>(CubeAt({0.5, 0.5, 0.5}, 1));
    return {{"cube", CubeAt({1, -2, 3}, 2)},
            {"prism", PrismAt({4, 5, 6}, {1, 2, 3})},
            {"cylinder", CylinderAt({-1, 0, 2}, 0.5, 3)},
            {"tetrahedron", tetra}};
}

TEST(SideSetTest, RandomPointsLieInsideAndRepeatPerSeed) {
    for (const RandomCase& c : RandomShapes()) {
        // Two generators share a seed and must give identical points; the third has another seed
        // and must differ somewhere.
        Rand48 a(17), b(17), other(18);
        Point3DFloat sum;
        const int n = 3000;
        bool allSame = true, anyDiffer = false;
        for (int i = 0; i < n; ++i) {
            Point3DFloat p = c.s.RandPtInPrimitive(a);
            Point3DFloat q = c.s.RandPtInPrimitive(b);
            Point3DFloat r = c.s.RandPtInPrimitive(other);
            ASSERT_TRUE(c.s.RawPointInBox(p, 0)) << c.what;
            allSame = allSame && p.x == q.x && p.y == q.y && p.z == q.z;
            anyDiffer = anyDiffer || p.x != r.x;
            sum = sum + p;
        }
        EXPECT_TRUE(allSame) << c.what;
        EXPECT_TRUE(anyDiffer) << c.what;
        // Uniform in a centred-symmetric shape: the mean is near its centroid.
        Point3DFloat centroid =
            c.s.is<FacetSet>() ? Point3DFloat(0.25, 0.25, 0.25) : c.s.center.point;
        // The longest edge is 3, which puts the standard error of the mean near 0.016 for 3000
        // points. The limit of 0.05 is about three times that.
        EXPECT_LT((sum / n).Distance(centroid), 0.05) << c.what;
    }
}

TEST(SideSetTest, UniformBoxPointCostsThreeDrawsInAxisOrder) {
    SideSet s = PrismAt({0, 0, 0}, {2, 4, 6});
    Rand48 rng(5), ref(5);
    Point3DFloat p = s.RandPtInPrimitive(rng);
    // Each coordinate is the low face plus the edge times one draw. The reference draws stand in
    // separate statements because their order, x then y then z, is part of what is tested.
    EXPECT_DOUBLE_EQ(p.x, -1 + 2 * ref.Next());
    EXPECT_DOUBLE_EQ(p.y, -2 + 4 * ref.Next());
    EXPECT_DOUBLE_EQ(p.z, -3 + 6 * ref.Next());
    // Equal states prove that exactly three draws were used. An additional draw would shift all
    // later results of a seeded run.
    EXPECT_EQ(rng.State(), ref.State());
}

TEST(SideSetTest, ModelWithMinimumOneAcceptsEveryDrawAtFourDrawsEach) {
    nuclProbType model;
    for (auto& axis : model.axis) {
        axis.halfWaves = 3;
        axis.phase = 40;
        // With a minimum of 1 the probability is 1 everywhere, so no point is rejected and the
        // cost of a point is fixed.
        axis.minProb = 1;
    }
    SideSet s = CubeAt({0, 0, 0}, 1);
    Rand48 rng(9), ref(9);
    for (int i = 0; i < 50; ++i) s.RandPtInPrimitive(rng, &model);
    // Each point takes three draws for the coordinates and one for the acceptance test, so 50
    // points take 200.
    for (int i = 0; i < 200; ++i) ref.Next();
    EXPECT_EQ(rng.State(), ref.State());
}

TEST(SideSetTest, ModelIsRefusedOnCylindersAndFacetSetsBeforeAnyDraw) {
    nuclProbType model;
    SideSet tetra = Tetrahedron();
    // The enclosing cube is supplied so that the refusal can only come from the model, not from a
    // missing cube.
    tetra.exscribedBox = std::make_unique<SideSet>(CubeAt({0.5, 0.5, 0.5}, 1));
    const struct {
        SideSet s;
        const char* text;
    } cases[] = {{CylinderAt({0, 0, 0}, 1, 1), "Can't do RandPtInPrimitive with PDF on a kCylBox!"},
                 {tetra, "Can't do RandPtInPrimitive with PDF on a kSidesBox!"}};
    for (const auto& c : cases) {
        Rand48 rng(3);
        const auto before = rng.State();
        try {
            c.s.RandPtInPrimitive(rng, &model);
            ADD_FAILURE() << "no exception";
        } catch (const MessageError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        // The refusal must come before the generator is touched, or a caught error would change
        // the sequence that follows.
        EXPECT_EQ(rng.State(), before);
    }
}

TEST(SideSetTest, AxisProbabilityRunsFromMinimumToOne) {
    // The values follow a + (1 - a) * (1 + sin(180 n u - phase)) / 2, with the angle in degrees.
    // For n = 2, phase 90, a = 0.5 and u = 0.25 the sine is 0, giving 0.5 + 0.5 / 2 = 0.75. With n
    // = 0 and phase 0 the sine is 0 everywhere, so a = 0.2 gives 0.6.
    const struct {
        std::int16_t n, phase;
        double a, u, expected;
    } cases[] = {
        {2, 90, 0.5, 0.0, 0.5},    // trough
        {2, 90, 0.5, 0.25, 0.75},  // sin 0
        {2, 90, 0.5, 0.5, 1.0},    // crest
        {1, 0, 0.0, 0.5, 1.0},    {1, 0, 0.0, 1.5, 0.0},
        {0, 0, 1.0, 0.3, 1.0},    {0, 0, 0.2, 0.7, 0.6},  // flat at the middle
    };
    for (const auto& c : cases) {
        nuclProb1D axis{c.n, c.phase, c.a};
        EXPECT_NEAR(SideSet::Calc1Probability(axis, c.u), c.expected, 1e-12)
            << c.n << " " << c.phase << " " << c.a << " " << c.u;
    }
}

TEST(SideSetTest, ModelPositionIsMeasuredFromTheLowFace) {
    // One rising half wave on x (probability (1 - cos(pi u)) / 2 over the
    // box), flat on y and z. With u from the low face the mean of u is
    // 1/2 + 2/pi^2, whatever the box's place; the box here starts at x = 1.
    nuclProbType model;
    // With phase 90 the wave starts at its trough, so the probability climbs from 0 at the low
    // face to 1 at the high one.
    model.axis[0] = {1, 90, 0.0};
    model.axis[1] = {0, 0, 1.0};
    model.axis[2] = {0, 0, 1.0};
    SideSet s = PrismAt({2, 10, -5}, {2, 1, 1});  // x in [1, 3]
    Rand48 rng(11);
    const int n = 40000;
    double sumU = 0;
    for (int i = 0; i < n; ++i) {
        Point3DFloat p = s.RandPtInPrimitive(rng, &model);
        ASSERT_TRUE(s.RawPointInBox(p, 0));
        // Converts x in [1, 3] back to the fraction u in [0, 1].
        sumU += (p.x - 1) / 2;
    }
    // The expected mean is about 0.703. Its standard error for 40000 points is near 0.001, so the
    // tolerance is wide enough for chance but not for a wrong origin or phase.
    EXPECT_NEAR(sumU / n, 0.5 + 2 / (kPi * kPi), 0.006);
}

TEST(SideSetTest, FacetSetWithNothingInsideItsCubeEndsWithAnError) {
    SideSet tetra = Tetrahedron();
    // The cube lies far from the tetrahedron, so no draw can be accepted and the sampler must stop
    // with an error.
    tetra.exscribedBox = std::make_unique<SideSet>(CubeAt({50, 50, 50}, 1));
    Rand48 rng(1);
    EXPECT_THROW(tetra.RandPtInPrimitive(rng), MessageError);
}

// ---- Counting crystals ------------------------------------------------------------

TEST(SideSetTest, CountsCrystalCentresWithBoundaryInside) {
    CrystalArray xls(8);
    // The cube reaches 1 from the origin. The centre, the point on the x face and the one on an
    // edge count; 1.0001 and (5, 5, 5) do not.
    testing::FillCrystals(xls, {{0, 0, 0}, {1, 0, 0}, {1.0001, 0, 0}, {0, -1, 1}, {5, 5, 5}});
    SideSet s = CubeAt({0, 0, 0}, 2);
    EXPECT_EQ(s.NumPointsInBox(xls), 3);
    EXPECT_FALSE(s.AllPointsInBox(xls));
    // The half edge is now 5, which puts (5, 5, 5) exactly on a corner, still inside.
    s.as<Cube>().sideLen = 10.0;
    EXPECT_EQ(s.NumPointsInBox(xls), 5);
    EXPECT_TRUE(s.AllPointsInBox(xls));
    CrystalArray none(1);
    s.as<Cube>().sideLen = 0;
    // With no crystals the statement holds trivially, even for a shape of zero size.
    EXPECT_TRUE(s.AllPointsInBox(none));
    EXPECT_EQ(s.NumPointsInBox(none), 0);
}

// ---- Facet bookkeeping -------------------------------------------------------------

TEST(SideSetTest, AlignSideWindsTheNormalTowardTheCentre) {
    SideSet s;
    s.center = Point3DFloat(0, 0, 5);
    NumberedPt a({0, 0, 0}, 1), b({1, 0, 0}, 2), c({0, 1, 0}, 3);
    Side aligned(a, b, c);  // (b - a) x (c - a) = +z, toward the centre
    Side reversed(a, c, b);
    s.AlignSide(aligned);
    // The normal of this facet points along -z, away from the centre, so AlignSide exchanges the
    // second and third vertices.
    s.AlignSide(reversed);
    EXPECT_EQ(aligned.pt2.number, 2);
    EXPECT_EQ(aligned.pt3.number, 3);
    EXPECT_EQ(reversed.pt2.number, 2);  // whole vertex records exchanged
    EXPECT_EQ(reversed.pt3.number, 3);
    EXPECT_EQ(reversed.pt2.point.x, 1);
    // The offset plays no part.
    s.offset = {0, 0, -100};
    // If the offset counted, the centre would sit at z = -95 and the facet would be turned the
    // other way.
    Side again(a, b, c);
    s.AlignSide(again);
    EXPECT_EQ(again.pt2.number, 2);
}

TEST(SideSetTest, FacetListOperations) {
    SideSet s;
    // A fresh set already has room for 600 facets, and being able to ask for sides() shows that it
    // starts as a facet set.
    EXPECT_EQ(s.sides().capacity() >= 600, true);
    for (std::int16_t i = 0; i < 3; ++i)
        s.PushSide(
            Side(NumberedPt({0, 0, 0}, i), NumberedPt({1, 0, 0}, 10), NumberedPt({0, 1, 0}, 11)));
    // Removal closes the gap and keeps the order: the numbers 0, 1, 2 become 0, 2.
    s.RemoveSide(1);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].pt1.number, 2);
    // The pointer refers to the stored facet, so the flag set through it is visible in the set.
    s.GetItemPtr(0)->shared13 = true;
    EXPECT_TRUE(s[0].shared13);
    Side replacement(NumberedPt({9, 9, 9}, 42), NumberedPt({1, 0, 0}, 10),
                     NumberedPt({0, 1, 0}, 11));
    s.UpdateSide(1, replacement);
    EXPECT_EQ(s[1].pt1.number, 42);
    // Two facets remain, so index 2 is the first invalid one, and access is checked instead of
    // undefined.
    EXPECT_THROW(s[2], std::out_of_range);
    EXPECT_THROW(s.GetItemPtr(5), std::out_of_range);
    EXPECT_THROW(s.RemoveSide(2), std::out_of_range);
}

TEST(SideSetTest, MakeAllInVectsOnlyForFacetSets) {
    SideSet t = Tetrahedron();
    // AddFacet has already filled the in-vectors. Clearing them makes sure that the values tested
    // come from MakeAllInVects.
    for (Side& side : t.sides()) side.inVect = {};
    t.MakeAllInVects();
    for (const Side& side : t.sides()) {
        // Each in-vector is a unit normal pointing at the centre's side.
        Point3DFloat w = t.center.point - side.pt1.point;
        EXPECT_GT(side.inVect.x * w.x + side.inVect.y * w.y + side.inVect.z * w.z, 0);
        EXPECT_NEAR(side.inVect.Distance({0, 0, 0}), 1, 1e-12);
    }
    SideSet c = CubeAt({0, 0, 0}, 1);
    EXPECT_THROW(c.MakeAllInVects(), ProgrammingError);
}

TEST(SideSetTest, PointOnBoxAndCalcCtr) {
    SideSet t = Tetrahedron();
    EXPECT_TRUE(t.PointOnBox(Point3DFloat(0, 0, 1)));
    // The point lies on an edge of the tetrahedron but is not a vertex, and PointOnBox looks for
    // vertices.
    EXPECT_FALSE(t.PointOnBox(Point3DFloat(0, 0, 0.5)));
    EXPECT_FALSE(SideSet().PointOnBox(Point3DFloat(0, 0, 0)));
    SideSet cube = CubeAt({0, 0, 0}, 1);
    EXPECT_FALSE(cube.PointOnBox(Point3DFloat(0.5, 0.5, 0.5)));  // only facet sets

    // Each corner occurs in three facets but counts once. The mean of the four is (1/4, 1/4, 1/4).
    Point3DFloat ctr = t.CalcCtr();
    EXPECT_DOUBLE_EQ(ctr.x, 0.25);
    EXPECT_DOUBLE_EQ(ctr.y, 0.25);
    EXPECT_DOUBLE_EQ(ctr.z, 0.25);

    // Identity is the number: a vertex seen again under its number with other
    // coordinates is not counted twice.
    SideSet odd;
    odd.PushSide(
        Side(NumberedPt({0, 0, 0}, 1), NumberedPt({3, 0, 0}, 2), NumberedPt({0, 3, 0}, 3)));
    odd.PushSide(
        Side(NumberedPt({99, 99, 99}, 1), NumberedPt({0, 0, 6}, 4), NumberedPt({3, 0, 0}, 2)));
    // The distinct vertices are (0, 0, 0), (3, 0, 0), (0, 3, 0) and (0, 0, 6). The first
    // coordinates seen for number 1 are kept, so the 99s do not enter the mean.
    Point3DFloat m = odd.CalcCtr();
    EXPECT_DOUBLE_EQ(m.x, 0.75);
    EXPECT_DOUBLE_EQ(m.y, 0.75);
    EXPECT_DOUBLE_EQ(m.z, 1.5);

    // Numbers beyond 16 bits are vertices of their own (65537 is not 1).
    SideSet large;
    // Cut to 16 bits, 65537 would become 1 and merge (0, 3, 0) with the first vertex, and the mean
    // of y would then drop to 0.
    large.PushSide(
        Side(NumberedPt({0, 0, 0}, 1), NumberedPt({3, 0, 0}, 40000), NumberedPt({0, 3, 0}, 65537)));
    large.PushSide(
        Side(NumberedPt({0, 0, 0}, 1), NumberedPt({0, 0, 6}, 70000), NumberedPt({3, 0, 0}, 40000)));
    Point3DFloat l = large.CalcCtr();
    EXPECT_DOUBLE_EQ(l.x, 0.75);
    EXPECT_DOUBLE_EQ(l.y, 0.75);
    EXPECT_DOUBLE_EQ(l.z, 1.5);
}

TEST(SideSetTest, CopiesAreDeepAndReplaceCompanions) {
    SideSet src = Tetrahedron();
    src.offset = {1, 2, 3};
    src.inscribedBox = std::make_unique<SideSet>(CubeAt({0.2, 0.2, 0.2}, 0.1));
    src.exscribedBox = std::make_unique<SideSet>(CubeAt({0.5, 0.5, 0.5}, 1));
    // A companion within a companion, to check that copying goes down more than one level.
    src.exscribedBox->inscribedBox = std::make_unique<SideSet>(CubeAt({0, 0, 0}, 7));

    SideSet copy(src);
    ASSERT_TRUE(copy.inscribedBox && copy.exscribedBox && copy.exscribedBox->inscribedBox);
    EXPECT_NE(copy.inscribedBox.get(), src.inscribedBox.get());
    EXPECT_EQ(copy.exscribedBox->inscribedBox->as<Cube>().sideLen, 7);
    // Changes to the copy, in a companion and in a facet, must not show in the source.
    copy.exscribedBox->as<Cube>().sideLen = 3;
    copy.sides()[0].pt1.number = 99;
    EXPECT_EQ(src.exscribedBox->as<Cube>().sideLen, 1);
    EXPECT_EQ(src.sides()[0].pt1.number, 0);
    EXPECT_EQ(copy.offset.z, 3);
    EXPECT_EQ(copy.sides().size(), 4u);
    EXPECT_EQ(copy.center.number, src.center.number);

    // Copy from a shape without companions leaves none.
    SideSet plain = CubeAt({0, 0, 0}, 2);
    // The copy still holds companions and facets from before; all of them must go, because a
    // leftover companion would describe the wrong shape.
    copy.Copy(plain);
    EXPECT_FALSE(copy.inscribedBox);
    EXPECT_FALSE(copy.exscribedBox);
    EXPECT_TRUE(copy.is<Cube>());
    EXPECT_EQ(copy.as<Cube>().sideLen, 2);
}

}  // namespace
}  // namespace korvale
