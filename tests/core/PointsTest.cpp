/*
 * Checks the vector arithmetic, numbered points, running bounds and small numeric helpers on
 * values worked out by hand. The last test instead compares two routes to one answer, the angle
 * itself and a shortcut that takes the limit's cosine, over many generated directions. Its
 * generator has a fixed seed, so a failing case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Bounds.h"
#include "core/NumberedPt.h"
#include "core/NumericHelpers.h"
#include "core/Point3DFloat.h"

namespace korvale {
namespace {

// EXPECT_DOUBLE_EQ allows four units in the last place and takes -0 as 0, which a cross product
// may produce.
void ExpectPoint(const Point3DFloat& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

TEST(Point3DFloat, CrossProductIsRightHandedAndAntisymmetric) {
    Point3DFloat ex(1, 0, 0), ey(0, 1, 0);
    ExpectPoint(ex % ey, 0, 0, 1);
    ExpectPoint(ey % ex, 0, 0, -1);
    Point3DFloat a(1, 2, 3), b(-4, 5, 0.5);
    Point3DFloat ab = a % b, ba = b % a;
    ExpectPoint(ab, -ba.x, -ba.y, -ba.z);
    // Perpendicular to both operands.
    EXPECT_NEAR(ab.x * a.x + ab.y * a.y + ab.z * a.z, 0, 1e-12);
}

// The arc cosine of a value just above 1 is not-a-number, so parallel vectors need the clamp to
// give exactly 0. A zero vector has no direction, and there not-a-number must survive.
TEST(Point3DFloat, AngleClampsRoundingAndRejectsNonsense) {
    Point3DFloat a(1, 2, 3);
    EXPECT_EQ(a.Angle(a), 0.0);
    EXPECT_EQ(a.Angle(-a), 3.141592653589793);
    EXPECT_NEAR(Point3DFloat(1, 0, 0).Angle(Point3DFloat(0, 1, 0)), kPi / 2, 1e-15);
    // Collinear vectors whose cosine rounds above 1.
    EXPECT_EQ(Point3DFloat(0.1, 0.2, 0.3).Angle(Point3DFloat(0.3, 0.6, 0.9)), 0.0);
    EXPECT_TRUE(std::isnan(Point3DFloat().Angle(a)));
}

TEST(Point3DFloat, ArithmeticAndDistance) {
    Point3DFloat a(1, 2, 2);
    EXPECT_DOUBLE_EQ(Point3DFloat().Distance(a), 3.0);
    ExpectPoint(a.Unit(), 1.0 / 3, 2.0 / 3, 2.0 / 3);
    // For x this is 2 - 0.5 - 1 = 0.5.
    ExpectPoint(a * 2 - a / 2 + -a, 0.5, 1, 1);
    Point3DFloat b = a;
    b /= 2;
    ExpectPoint(b, 0.5, 1, 1);
}

TEST(NumberedPt, IdentityIsTheNumber) {
    NumberedPt p(Point3DFloat(0, 0, 0), 4), q(Point3DFloat(9, 9, 9), 4);
    EXPECT_TRUE(p == q);
    p.faceted = true;
    // Assigning a plain point resets the number to -1 but leaves the faceted flag alone.
    p = Point3DFloat(1, 1, 1);
    EXPECT_EQ(p.number, -1);
    EXPECT_TRUE(p.faceted);
}

TEST(NumericHelpers, CubeRootFactorialAndBounds) {
    EXPECT_DOUBLE_EQ(CubeRoot(-8), -2.0);
    EXPECT_EQ(CubeRoot(0), 0.0);
    EXPECT_DOUBLE_EQ(CubeRoot(27), 3.0);
    EXPECT_EQ(factorial(0), 1);
    EXPECT_EQ(factorial(1), 1);
    EXPECT_EQ(factorial(5), 120);
    EXPECT_EQ(factorial(10), 3628800);

    Bounds untouched;
    EXPECT_EQ(untouched.minValue, 1.7976931348623157e308);
    Bounds zero;
    zero.Update(0);
    // The maximum starts at the smallest positive normal double, not at a negative value, so an
    // update with 0 does not move it.
    EXPECT_EQ(zero.maxValue, 2.2250738585072014e-308);
    EXPECT_EQ(zero.minValue, 0);
    Bounds b;
    for (double v : {2.0, 1.0, 3.0}) b.Update(v);
    EXPECT_EQ(b.minValue, 1.0);
    EXPECT_EQ(b.maxValue, 3.0);
    EXPECT_EQ(b.sum, 6.0);
    EXPECT_EQ(b.sumSquares, 14.0);
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// The shortcut of the facet point tests must answer exactly as the angle
// comparison does, also for directions a hair either side of the limit.
TEST(Point3DFloat, AngleExceedsAnswersAsTheAngleComparison) {
    Rand48 rng(99);
    const double limits[] = {kPi / 2, kPi / 2 - 1e-5, kPi / 2 + 1e-3, 0.3, 2.9, 0.0, kPi};
    long checked = 0;
    for (double limit : limits) {
        const double cosLimit = std::cos(limit);
        for (int i = 0; i < 20000; ++i) {
            Point3DFloat a(RandomDbl(rng, -1, 1), RandomDbl(rng, -1, 1), RandomDbl(rng, -1, 1));
            Point3DFloat b;
            if (i % 2 == 0) {
                b = Point3DFloat(RandomDbl(rng, -1, 1), RandomDbl(rng, -1, 1),
                                 RandomDbl(rng, -1, 1));
            } else {
                // A direction at the limit angle from a, nudged by up to 1e-8 rad.
                Point3DFloat u = a.Unit();
                // w is a unit vector perpendicular to u, so u cos t + w sin t lies at angle t from
                // a.
                Point3DFloat w = (u % Point3DFloat(0.3, -0.7, 0.2)).Unit();
                double t = limit + RandomDbl(rng, -1e-8, 1e-8);
                b = u * std::cos(t) + w * std::sin(t);
            }
            // Half the cases sit within 1e-8 of the limit, where a shortcut that rounds
            // differently from the angle would disagree.
            ASSERT_EQ(a.AngleExceeds(b, limit, cosLimit), a.Angle(b) > limit)
                << "limit " << limit << " case " << i;
            ++checked;
        }
    }
    // Seven limits times 20000 cases.
    EXPECT_EQ(checked, 140000);
    Point3DFloat zero;
    // The angle of a zero vector is not-a-number, which compares as not greater, so the shortcut
    // must also say false.
    EXPECT_FALSE(zero.AngleExceeds(Point3DFloat(1, 0, 0), kPi / 2, std::cos(kPi / 2)));
}

}  // namespace
}  // namespace korvale
