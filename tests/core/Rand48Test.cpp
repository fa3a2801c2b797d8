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

// Skipping ahead lands where that many draws would, for short and long
// runs, and skips add up (the parallel Monte Carlo stages rely on both).
TEST(Rand48, SkipLandsWhereThatManyDrawsWould) {
    for (const std::uint64_t n : {0ull, 1ull, 2ull, 3ull, 1500ull, 65537ull}) {
        Rand48 drawn(1234567), skipped(1234567);
        for (std::uint64_t i = 0; i < n; ++i) drawn.Next();
        skipped.Skip(n);
        EXPECT_EQ(skipped.State(), drawn.State()) << n;
        EXPECT_EQ(skipped.Next(), drawn.Next()) << n;
    }
    Rand48 once(42), twice(42);
    once.Skip((1ull << 40) + 12345);
    twice.Skip(1ull << 40);
    twice.Skip(12345);
    EXPECT_EQ(once.State(), twice.State());
    // The period is 2^48: a full turn comes back to the start.
    Rand48 round(42);
    round.Skip(1ull << 48);
    EXPECT_EQ(round.State(), Rand48(42).State());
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
