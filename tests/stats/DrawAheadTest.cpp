// Drawing ahead must leave everything as the one-by-one loop would: the
// values taken, the generator's final state, and when a draw fails.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "stats/DrawAhead.h"

namespace korvale {
namespace {

struct Outcome {
    std::vector<double> taken;
    std::uint64_t state = 0;
    bool threw = false;
};

// Keeps draws of at least 0.3 until `wanted` are kept; the draw numbered
// `failAt` (0 = never) throws.
Outcome OneByOne(std::int32_t seed, int wanted, int failAt) {
    Rand48 rng(seed);
    Outcome out;
    int draws = 0;
    try {
        while (static_cast<int>(out.taken.size()) < wanted) {
            if (++draws == failAt) throw std::runtime_error("no draw");
            const double v = rng.Next();
            if (v >= 0.3) out.taken.push_back(v);
        }
    } catch (const std::runtime_error&) {
        out.threw = true;
    }
    out.state = rng.State();
    return out;
}

// With `reversed`, each batch is judged last candidate first; the batches
// are held in `room`.
Outcome Ahead(std::int32_t seed, int wanted, int failAt, WorkerPool* pool, std::size_t batch,
              bool reversed, DrawAheadRoom<double, bool>& room) {
    Rand48 rng(seed);
    Outcome out;
    int draws = 0;
    try {
        DrawAhead<double, bool>(
            rng, pool, room,
            [&] {
                if (++draws == failAt) throw std::runtime_error("no draw");
                return rng.Next();
            },
            [](double v) { return v >= 0.3; },
            [&](double v, bool kept) {
                if (kept) out.taken.push_back(v);
                return static_cast<int>(out.taken.size()) >= wanted;
            },
            [&] { return batch; },
            [&](const std::vector<double>& drawn, std::vector<std::uint32_t>& order) {
                if (!reversed) return;
                for (std::size_t k = drawn.size(); k-- > 0;)
                    order.push_back(static_cast<std::uint32_t>(k));
            });
    } catch (const std::runtime_error&) {
        out.threw = true;
    }
    out.state = rng.State();
    return out;
}

// One room serves every call in turn (what an earlier call, a failed one
// too, left in it must not change the next).
TEST(DrawAhead, TakesAndLeavesTheGeneratorAsTheOneByOneLoop) {
    WorkerPool pool(3);
    DrawAheadRoom<double, bool> room;
    struct Run {
        int wanted, failAt;
        std::size_t batch;
    };
    const Run runs[] = {
        {1, 0, 1},    {50, 0, 1},     {50, 0, 7}, {50, 0, 1000},  // batch sizes
        {50, 40, 7},  {50, 40, 200},                              // a draw fails before the end
        {50, 200, 7}, {50, 200, 500},                             // a failing draw never needed
    };
    for (const Run& r : runs) {
        const Outcome expected = OneByOne(77, r.wanted, r.failAt);
        for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool})
            for (const bool reversed : {false, true}) {
                const Outcome got = Ahead(77, r.wanted, r.failAt, p, r.batch, reversed, room);
                EXPECT_FALSE(room.busy) << r.wanted << " " << r.failAt << " " << r.batch;
                EXPECT_EQ(got.taken, expected.taken)
                    << r.wanted << " " << r.failAt << " " << r.batch;
                EXPECT_EQ(got.state, expected.state)
                    << r.wanted << " " << r.failAt << " " << r.batch;
                EXPECT_EQ(got.threw, expected.threw)
                    << r.wanted << " " << r.failAt << " " << r.batch;
            }
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// However many candidates are asked for ahead, at most kMostDrawnAhead are
// held at once, so memory does not grow with the number of draws wanted.
TEST(DrawAhead, HoldsABoundedNumberOfCandidates) {
    Rand48 rng(5);
    WorkerPool pool(2);
    std::size_t drawnSinceTake = 0, most = 0, taken = 0;
    const std::size_t wanted = 3 * kMostDrawnAhead + 17;
    DrawAheadRoom<double, double> room;
    DrawAhead<double, double>(
        rng, &pool, room,
        [&] {
            ++drawnSinceTake;
            return rng.Next();
        },
        [](double x) { return x; },
        [&](double, double) {
            most = std::max(most, drawnSinceTake);
            drawnSinceTake = 0;
            return ++taken == wanted;
        },
        [&] { return wanted - taken; });
    EXPECT_EQ(taken, wanted);
    EXPECT_EQ(most, kMostDrawnAhead);
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// Candidates of three draws each (their sum), drawn on several threads: the
// sums kept and the generator's state, also when a take throws, are those
// of the one-by-one loop.
struct Sums {
    std::vector<double> taken;
    std::uint64_t state = 0;
    bool threw = false;
};

double ThreeDrawSum(Rand48& rng) {
    const double a = rng.Next(), b = rng.Next();
    return a + b + rng.Next();
}

// Keeps sums above 1.2 until `wanted` are kept; the take of the sum
// numbered `failAt` (0 = never) throws.
Sums SumsOneByOne(int wanted, int failAt) {
    Rand48 rng(31);
    Sums out;
    int seen = 0;
    try {
        while (static_cast<int>(out.taken.size()) < wanted) {
            const double v = ThreeDrawSum(rng);
            if (++seen == failAt) throw std::runtime_error("take failed");
            if (v > 1.2) out.taken.push_back(v);
        }
    } catch (const std::runtime_error&) {
        out.threw = true;
    }
    out.state = rng.State();
    return out;
}

Sums SumsAhead(int wanted, int failAt, WorkerPool* pool, std::size_t batch,
               DrawAheadRoom<double, bool>& room) {
    Rand48 rng(31);
    Sums out;
    int seen = 0;
    try {
        DrawAheadFixed<double, bool>(
            rng, pool, room, 3, ThreeDrawSum, [](double v) { return v > 1.2; },
            [&](double v, bool kept) {
                if (++seen == failAt) throw std::runtime_error("take failed");
                if (kept) out.taken.push_back(v);
                return static_cast<int>(out.taken.size()) >= wanted;
            },
            [&] { return batch; }, [](const std::vector<double>&, std::vector<std::uint32_t>&) {});
    } catch (const std::runtime_error&) {
        out.threw = true;
    }
    out.state = rng.State();
    return out;
}

TEST(DrawAheadFixed, TakesAndLeavesTheGeneratorAsTheOneByOneLoop) {
    WorkerPool pool(3);
    DrawAheadRoom<double, bool> room;
    struct Run {
        int wanted, failAt;
        std::size_t batch;
    };
    const Run runs[] = {
        {1, 0, 1},      {300, 0, 7}, {300, 0, 5000},  // batch sizes
        {300, 250, 64}, {300, 1, 1},                  // a take throws
    };
    for (const Run& r : runs) {
        const Sums expected = SumsOneByOne(r.wanted, r.failAt);
        for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
            const Sums got = SumsAhead(r.wanted, r.failAt, p, r.batch, room);
            EXPECT_EQ(got.taken, expected.taken) << r.wanted << " " << r.failAt << " " << r.batch;
            EXPECT_EQ(got.state, expected.state) << r.wanted << " " << r.failAt << " " << r.batch;
            EXPECT_EQ(got.threw, expected.threw) << r.wanted << " " << r.failAt << " " << r.batch;
        }
    }
}

// When several candidates of a batch fail to be judged, the failure that
// comes out is that of the earliest one, however the threads share them.
TEST(DrawAhead, AJudgingFailureIsTheEarliestCandidates) {
    WorkerPool pool(3);
    for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
        for (const bool reversed : {false, true}) {
            // Candidates numbered by their place; those from 500 on fail
            // with their number.
            Rand48 rng(8);
            std::size_t drawn = 0;
            DrawAheadRoom<std::size_t, bool> room;
            try {
                DrawAhead<std::size_t, bool>(
                    rng, p, room, [&] { return drawn++; },
                    [](std::size_t k) -> bool {
                        if (k >= 500) throw std::runtime_error(std::to_string(k));
                        return false;
                    },
                    [](std::size_t, bool) { return false; }, [] { return std::size_t{4000}; },
                    [&](const std::vector<std::size_t>& all, std::vector<std::uint32_t>& order) {
                        if (!reversed) return;
                        for (std::size_t k = all.size(); k-- > 0;)
                            order.push_back(static_cast<std::uint32_t>(k));
                    });
                ADD_FAILURE() << "the failure was lost";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "500") << reversed;
            }
        }
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// A take that draws ahead itself with the same room (a call within a call)
// gets room of its own: the outer call's batch, still being taken, stays
// as it was, and both take what their one-by-one loops would.
TEST(DrawAhead, ACallWithinACallKeepsTheOuterBatch) {
    WorkerPool pool(2);
    DrawAheadRoom<double, bool> room;
    const Outcome outer = OneByOne(77, 20, 0), inner = OneByOne(78, 5, 0);
    Rand48 rng(77);
    std::vector<double> taken;
    DrawAhead<double, bool>(
        rng, &pool, room, [&] { return rng.Next(); }, [](double v) { return v >= 0.3; },
        [&](double v, bool kept) {
            if (kept) taken.push_back(v);
            if (kept && taken.size() == 3) {
                const Outcome got = Ahead(78, 5, 0, &pool, 4, false, room);
                EXPECT_EQ(got.taken, inner.taken);
                EXPECT_EQ(got.state, inner.state);
            }
            return taken.size() >= 20;
        },
        [] { return std::size_t{64}; });
    EXPECT_EQ(taken, outer.taken);
    EXPECT_EQ(rng.State(), outer.state);
    EXPECT_FALSE(room.busy);
    EXPECT_FALSE(room.candidates.empty());  // the room is kept for the next call
}

}  // namespace
}  // namespace korvale
