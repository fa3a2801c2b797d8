#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "core/ParallelFor.h"
#include "core/Rand48.h"

namespace korvale {

// The most candidates held at once, whatever ahead() asks for: each costs a
// few dozen bytes, and a Monte Carlo estimate of 10^8 points drawn in one
// batch would take gigabytes. The results do not depend on the batch size.
inline constexpr std::size_t kMostDrawnAhead = std::size_t{1} << 16;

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
void DrawAhead(Rand48& rng, WorkerPool* pool, Draw&& draw, Judge&& judge, Take&& take,
               Ahead&& ahead, Arrange&& arrange) {
    // The batch's room stays with the thread from call to call (a run makes
    // thousands of calls, and fresh room costs page faults every time); a
    // call made while the thread's room is in use gets room of its own.
    struct Room {
        std::vector<Candidate> candidates;
        std::vector<Rand48> after;
        std::vector<std::optional<Verdict>> verdicts;
        std::vector<std::uint32_t> order;
        bool busy = false;
    };
    thread_local Room kept;
    Room own;
    Room& room = kept.busy ? own : kept;
    struct Hold {
        Room& room;
        explicit Hold(Room& r) : room(r) { room.busy = true; }
        ~Hold() { room.busy = false; }
    } hold(room);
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
        verdicts.assign(candidates.size(), std::nullopt);
        order.clear();
        arrange(candidates, order);
        const bool arranged = !order.empty();
        ParallelFor(
            pool, candidates.size(),
            [&](std::size_t, std::size_t first, std::size_t last) {
                for (std::size_t q = first; q < last; ++q) {
                    const std::size_t j = arranged ? order[q] : q;
                    verdicts[j].emplace(judge(candidates[j]));
                }
            },
            32);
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
void DrawAhead(Rand48& rng, WorkerPool* pool, Draw&& draw, Judge&& judge, Take&& take,
               Ahead&& ahead) {
    DrawAhead<Candidate, Verdict>(
        rng, pool, draw, judge, take, ahead,
        [](const std::vector<Candidate>&, std::vector<std::uint32_t>&) {});
}

}  // namespace korvale
