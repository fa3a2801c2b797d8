#include <gtest/gtest.h>

#include "shell/results/SceneAxes.h"

namespace korvale {
namespace {

// The axes are one round length long, at most a third of the largest extent,
// and start at the low corner along x, y and z.
TEST(SceneAxes, ARoundLengthFromTheLowCorner) {
    const struct {
        double extent, length;
    } cases[] = {{10, 2}, {3, 1}, {15, 5}, {30, 10}, {0.4, 0.1}, {0.7, 0.2}, {2.9, 0.5}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extent);
        const Point3DFloat low(-1, 2, 3);
        const SceneAxes axes =
            AxesAt(low, Point3DFloat(low.x + c.extent / 2, low.y + c.extent, low.z));
        EXPECT_DOUBLE_EQ(axes.length, c.length);
        EXPECT_DOUBLE_EQ(axes.x.a.x, -1);
        EXPECT_DOUBLE_EQ(axes.x.b.x, -1 + c.length);
        EXPECT_DOUBLE_EQ(axes.y.b.y, 2 + c.length);
        EXPECT_DOUBLE_EQ(axes.z.b.z, 3 + c.length);
        EXPECT_DOUBLE_EQ(axes.z.b.x, -1);
    }
    EXPECT_EQ(AxesAt({0, 0, 0}, {10, 10, 10}).label,
              "axes x (red), y (green), z (blue): 2 cm each");
}

}  // namespace
}  // namespace korvale
