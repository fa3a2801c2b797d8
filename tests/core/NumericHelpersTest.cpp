// The inline minimum and maximum give the C library's fmin and fmax bit for
// bit, not-a-number, infinities and signed zeros included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/NumericHelpers.h"

namespace korvale {
namespace {

bool SameBits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(NumericHelpers, InlineFminAndFmaxMatchTheLibrary) {
    const double values[] = {0.0, -0.0, 1.5, -2.25, 1e-310, INFINITY, -INFINITY, NAN};
    // Through pointers, so that the library's own code runs: the compiler
    // expands or folds fmin with rules of its own for the signed zeros.
    double (*volatile libraryMin)(double, double) = ::fmin;
    double (*volatile libraryMax)(double, double) = ::fmax;
    for (const double x : values)
        for (const double y : values) {
            EXPECT_TRUE(SameBits(InlineFmin(x, y), libraryMin(x, y))) << x << " " << y;
            EXPECT_TRUE(SameBits(InlineFmax(x, y), libraryMax(x, y))) << x << " " << y;
        }
}

}  // namespace
}  // namespace korvale
