#include <gtest/gtest.h>

#include <cstdlib>

#include "core/NumericHelpers.h"
#include "core/Rand48.h"
#include "core/ShuffleArray.h"

namespace korvale {
namespace {

TEST(Rand48, MatchesTheCLibrarySequence) {
    for (long seed : {0L, 1L, 1234567L, -99L, 2147483647L}) {
        srand48(seed);
        Rand48 r(static_cast<std::int32_t>(seed));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(r.Next(), drand48()) << "seed " << seed << " draw " << i;
    }
}

TEST(Rand48, RandomDblSpansTheInterval) {
    Rand48 r(7);
    for (int i = 0; i < 1000; ++i) {
        double v = RandomDbl(r, -2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
    }
}

TEST(ShuffleArray, IsAPermutationReproducibleFromItsGenerator) {
    Rand48 a(5), b(5);
    ShuffleArray s(50, a), t(50, b);
    std::vector<int> seen(50, 0);
    bool moved = false;
    for (std::int16_t i = 0; i < 50; ++i) {
        EXPECT_EQ(s[i], t[i]);
        ++seen[static_cast<std::size_t>(s[i])];
        moved = moved || s[i] != i;
    }
    for (int c : seen) EXPECT_EQ(c, 1);
    EXPECT_TRUE(moved);

    Rand48 c(1);
    EXPECT_EQ(ShuffleArray(0, c).size(), 0);
    ShuffleArray one(1, c);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one.Pop(), 0);
    EXPECT_THROW(one.Pop(), ShuffleArray::ArrayIOErr);
}

}  // namespace
}  // namespace korvale
