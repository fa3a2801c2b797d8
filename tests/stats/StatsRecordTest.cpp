/*
 * Checks how the Stats record and the small CFloatArray container start out, size themselves and
 * reset. SetCFParams sizes the distances and curves and picks which envelope arrays exist, while
 * Clear zeroes contents without changing sizes.
 */
#include <gtest/gtest.h>

#include "stats/CFloatArray.h"
#include "stats/Stats.h"

namespace korvale {
namespace {

TEST(Stats, FreshRecordHasSentinelsAndNoArrays) {
    Stats s(true);
    EXPECT_TRUE(s.isMeasured);
    EXPECT_EQ(s.numTestDistances, -1);
    EXPECT_TRUE(s.testDistances.empty());
    EXPECT_EQ(s.xMin, 3.4028234663852886e+38);
    // Maxima start at a tiny positive number, not a negative one.
    EXPECT_EQ(s.zMax, 1.1754943508222875e-38);
    EXPECT_EQ(s.quadratEnv.envMax, 1.1754943508222875e-38);
    EXPECT_EQ(s.quadratEnv.envMin, 3.4028234663852886e+38);
    s.ClearArrays();  // touches nothing while there are no arrays
}

TEST(Stats, EnvelopeArraysFollowTheMode) {
    for (bool sigmas : {false, true}) {
        Stats s(false);
        s.SetCFParams(4, sigmas);
        EXPECT_EQ(s.useSigmas, sigmas);
        for (int c = 0; c < kNumCurves; ++c) {
            // Four test distances give five slots, indices 0 to 4. Asserted because slot 4 is read
            // next.
            ASSERT_EQ(s.Curve(c).size(), 5u);
            if (sigmas) {
                EXPECT_EQ(s.envMeanArrays[c][4], 0);
                EXPECT_TRUE(s.envMinArrays[c].empty());
            } else {
                // Minima start high and maxima low, so the first value compared replaces both.
                EXPECT_EQ(s.envMinArrays[c][1], 1.7976931348623157e+308);
                EXPECT_EQ(s.envMaxArrays[c][1], -1.7976931348623157e+308);
                EXPECT_TRUE(s.envMeanArrays[c].empty());
            }
        }
    }
}

TEST(Stats, ClearKeepsArraysButZeroesDistances) {
    Stats s(false);
    s.SetCFParams(3, false);
    s.testDistances[2] = 0.5;
    s.PCF()[2] = 1.5;
    s.meanRadius = 2;
    s.Clear();
    EXPECT_EQ(s.numTestDistances, 3);
    EXPECT_EQ(s.testDistances.size(), 4u);
    EXPECT_EQ(s.testDistances[2], 0);
    EXPECT_EQ(s.PCF()[2], 0);
    EXPECT_EQ(s.meanRadius, 0);
}

TEST(CFloatArray, UpdateInsideOnlyAndPopOnEmptyThrows) {
    CFloatArray a;
    a.Push(1.0);
    double two = 2.0;
    a.Push(&two);
    a.Update(0, 7.0);
    // Index 2 is one past the end; like -1 it is ignored and does not grow the array.
    a.Update(2, 9.0);
    a.Update(-1, 9.0);
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(a[0], 7.0);
    EXPECT_EQ(a.Pop(), 2.0);
    EXPECT_EQ(a.Pop(), 7.0);
    EXPECT_THROW(a.Pop(), CFloatArray::ArrayIOErr);
}

}  // namespace
}  // namespace korvale
