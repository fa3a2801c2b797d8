#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "core/ParallelFor.h"
#include "core/Rand48.h"
#include "stats/ChunkedFor.h"

namespace korvale {

// The most candidates held at once, whatever ahead() asks for: each costs a
// few dozen bytes, and a Monte Carlo estimate of 10^8 points drawn in one
// batch would take gigabytes. The results do not depend on the batch size.
inline constexpr std::size_t kMostDrawnAhead = std::size_t{1} << 16;
// The fewest candidates a thread judges at a time, and about how many
// chunks each thread's share of a batch is cut into.
inline constexpr std::size_t kJudgedTogether = 32, kChunksPerThread = 4;

// Judges every candidate (in `order` when it is not empty) on all threads,
// in chunks the threads take as they come free (a few per thread), so that a
// thread the system holds back delays the batch little. When judging fails,
// the failure of the earliest candidate in draw order is rethrown once all
// are done.
template <class Candidate, class Verdict, class Judge>
void JudgeAll(WorkerPool* pool, const std::vector<Candidate>& candidates,
              const std::vector<std::uint32_t>& order,
              std::vector<std::optional<Verdict>>& verdicts, Judge& judge) {
    const bool arranged = !order.empty();
    const std::size_t count = candidates.size();
    verdicts.assign(count, std::nullopt);
    std::mutex mutex;
    std::size_t failedAt = count;
    std::exception_ptr failure;
    const std::size_t chunk =
        std::max<std::size_t>(kJudgedTogether, count / (kChunksPerThread * ParallelSlices(pool)));
    ChunkedFor(pool, count, chunk, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t q = first; q < last; ++q) {
            const std::size_t j = arranged ? order[q] : q;
            try {
                verdicts[j].emplace(judge(candidates[j]));
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (j < failedAt) {
                    failedAt = j;
                    failure = std::current_exception();
                }
            }
        }
    });
    if (failure) std::rethrow_exception(failure);
}

// What the draws ahead keep from one batch to the next: a run makes
// thousands of calls, and fresh room costs page faults every time. Whoever
// draws ahead on one thread owns one (a run's context keeps it on its
// scratch shelf, `ctx.scratch->Get<DrawAheadRoom<Candidate, Verdict>>()`);
// the pool's threads only read the candidates and write the verdicts
// during a call.
template <class Candidate, class Verdict>
struct DrawAheadRoom {
    std::vector<Candidate> candidates;
    std::vector<Rand48> after;              // DrawAhead: the generator after each draw
    std::vector<std::uint64_t> drawsAfter;  // DrawAheadRuns: the draws up to each
    std::vector<std::optional<Verdict>> verdicts;
    std::vector<std::uint32_t> order;
    bool busy = false;
};

// A room for the length of one call: the one given, or, for a call made
// while that one is in use (a call within a call), room of its own.
template <class Room>
class RoomInUse {
  public:
    explicit RoomInUse(Room& given) : room_(given.busy ? own_ : given) { room_.busy = true; }
    ~RoomInUse() { room_.busy = false; }
    RoomInUse(const RoomInUse&) = delete;
    RoomInUse& operator=(const RoomInUse&) = delete;
    Room& operator*() { return room_; }

  private:
    Room own_;
    Room& room_;
};

// Random candidates drawn ahead of their use, so that the costly test of
// each one can run on several threads while the generator still runs its
// course one draw after another.
//
// draw() makes the next candidate from `rng`; judge(candidate) evaluates it
// (on any thread, reading shared data only); take(candidate, verdict)
// receives the verdicts one by one in draw order on this thread and returns
// true when no further candidate is wanted. ahead() says how many
// candidates the next batch should hold. Before each take() the generator is
// set to where it stood right after that candidate's draw, so it ends (and
// any exception of take() leaves it) exactly as the one-by-one loop
// draw, judge, take would have. A draw that throws is only reported once
// the candidates before it have been taken and more are wanted.
//
// arrange(candidates, order), when given, may put the positions
// 0 .. candidates.size() - 1 into `order` in the sequence in which the
// judging should go (say, the candidates near each other in memory one
// after another); it leaves `order` empty for the plain sequence. The
// verdicts do not depend on it.
template <class Candidate, class Verdict, class Draw, class Judge, class Take, class Ahead,
          class Arrange>
void DrawAhead(Rand48& rng, WorkerPool* pool, DrawAheadRoom<Candidate, Verdict>& given, Draw&& draw,
               Judge&& judge, Take&& take, Ahead&& ahead, Arrange&& arrange) {
    RoomInUse<DrawAheadRoom<Candidate, Verdict>> held(given);
    DrawAheadRoom<Candidate, Verdict>& room = *held;
    std::vector<Candidate>& candidates = room.candidates;
    std::vector<Rand48>& after = room.after;
    std::vector<std::optional<Verdict>>& verdicts = room.verdicts;
    std::vector<std::uint32_t>& order = room.order;
    for (;;) {
        const std::size_t batch = std::clamp<std::size_t>(ahead(), 1, kMostDrawnAhead);
        candidates.clear();
        after.clear();
        std::exception_ptr failure;
        Rand48 failedAt = rng;
        for (std::size_t j = 0; j < batch; ++j) {
            try {
                candidates.push_back(draw());
            } catch (...) {
                failure = std::current_exception();
                failedAt = rng;
                break;
            }
            after.push_back(rng);
        }
        order.clear();
        arrange(candidates, order);
        JudgeAll(pool, candidates, order, verdicts, judge);
        for (std::size_t j = 0; j < candidates.size(); ++j) {
            rng = after[j];
            if (take(candidates[j], *verdicts[j])) return;
        }
        if (failure) {
            rng = failedAt;
            std::rethrow_exception(failure);
        }
    }
}

// The same, judging in the plain sequence.
template <class Candidate, class Verdict, class Draw, class Judge, class Take, class Ahead>
void DrawAhead(Rand48& rng, WorkerPool* pool, DrawAheadRoom<Candidate, Verdict>& room, Draw&& draw,
               Judge&& judge, Take&& take, Ahead&& ahead) {
    DrawAhead<Candidate, Verdict>(
        rng, pool, room, draw, judge, take, ahead,
        [](const std::vector<Candidate>&, std::vector<std::uint32_t>&) {});
}

// DrawAhead for candidates drawn a batch at a time by fill(start, wanted,
// candidates, drawsAfter): the candidates that `wanted` draw() calls would
// make from the generator state `start` (fewer when the run comes to one
// that only the one-by-one loop may draw), each with the draws from `start`
// to just after it, so that they can be drawn on all threads. take() must
// not use the generator; it is set where the one-by-one loop leaves it when
// take() returns true or throws, or when a batch comes up short: then false
// is returned (and the one-by-one loop goes on from there), else true. The
// candidates, verdicts and takes are those of DrawAhead.
template <class Candidate, class Verdict, class Fill, class Judge, class Take, class Ahead,
          class Arrange>
bool DrawAheadRuns(Rand48& rng, WorkerPool* pool, DrawAheadRoom<Candidate, Verdict>& given,
                   Fill&& fill, Judge&& judge, Take&& take, Ahead&& ahead, Arrange&& arrange) {
    RoomInUse<DrawAheadRoom<Candidate, Verdict>> held(given);
    DrawAheadRoom<Candidate, Verdict>& room = *held;
    std::vector<Candidate>& candidates = room.candidates;
    std::vector<std::uint64_t>& drawsAfter = room.drawsAfter;
    for (;;) {
        const std::size_t batch = std::clamp<std::size_t>(ahead(), 1, kMostDrawnAhead);
        const Rand48 start = rng;
        const std::size_t count = fill(start, batch, candidates, drawsAfter);
        // Where the generator stands once `taken` candidates are taken.
        auto standAfter = [&](std::size_t taken) {
            rng = start;
            if (taken > 0) rng.Skip(drawsAfter[taken - 1]);
        };
        room.order.clear();
        arrange(candidates, room.order);
        try {
            JudgeAll(pool, candidates, room.order, room.verdicts, judge);
        } catch (...) {
            standAfter(count);  // as DrawAhead leaves it: after the whole batch
            throw;
        }
        std::size_t j = 0;
        try {
            for (; j < count; ++j)
                if (take(candidates[j], *room.verdicts[j])) {
                    standAfter(j + 1);
                    return true;
                }
        } catch (...) {
            standAfter(j + 1);
            throw;
        }
        standAfter(count);
        if (count < batch) return false;
    }
}

// DrawAheadRuns for candidates that each take exactly `drawsEach` draws:
// draw(local) makes one from a generator of its own (it must draw exactly
// that many times and not throw), each thread's run of candidates from
// where the generator stands at its first.
template <class Candidate, class Verdict, class Draw, class Judge, class Take, class Ahead,
          class Arrange>
void DrawAheadFixed(Rand48& rng, WorkerPool* pool, DrawAheadRoom<Candidate, Verdict>& room,
                    std::uint64_t drawsEach, Draw&& draw, Judge&& judge, Take&& take, Ahead&& ahead,
                    Arrange&& arrange) {
    constexpr std::size_t kDrawnTogether = 1024;
    DrawAheadRuns<Candidate, Verdict>(
        rng, pool, room,
        [&](const Rand48& start, std::size_t wanted, std::vector<Candidate>& candidates,
            std::vector<std::uint64_t>& drawsAfter) {
            candidates.resize(wanted);
            drawsAfter.resize(wanted);
            ChunkedFor(pool, wanted, kDrawnTogether,
                       [&](std::size_t, std::size_t first, std::size_t last) {
                           Rand48 local = start;
                           local.Skip(drawsEach * first);
                           for (std::size_t j = first; j < last; ++j) {
                               candidates[j] = draw(local);
                               drawsAfter[j] = drawsEach * (j + 1);
                           }
                       });
            return wanted;
        },
        judge, take, ahead, arrange);
}

}  // namespace korvale
