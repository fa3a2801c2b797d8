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
    for (const double x : values)
        for (const double y : values) {
            EXPECT_TRUE(SameBits(InlineFmin(x, y), std::fmin(x, y))) << x << " " << y;
            EXPECT_TRUE(SameBits(InlineFmax(x, y), std::fmax(x, y))) << x << " " << y;
        }
}

}  // namespace
}  // namespace korvale
