#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>

#include "core/ParallelFor.h"

namespace korvale {

// Runs body(part, first, last) over 0 .. count - 1 in chunks of `chunk`
// items that the threads of the pool (and the calling thread) take in turn
// as they come free, so that a thread the system holds back delays the
// others by one chunk at most. `part` (below ParallelSlices(pool)) names the
// thread, for sums kept per thread. What a chunk computes must not depend on
// which thread takes it.
template <class Body>
void ChunkedFor(WorkerPool* pool, std::size_t count, std::size_t chunk, Body&& body) {
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t parts = std::min(ParallelSlices(pool), (count + chunk - 1) / chunk);
    std::atomic<std::size_t> next{0};
    ParallelFor(
        pool, parts,
        [&](std::size_t part, std::size_t, std::size_t) {
            for (;;) {
                const std::size_t first = next.fetch_add(chunk);
                if (first >= count) return;
                body(part, first, std::min(count, first + chunk));
            }
        },
        1);
}

}  // namespace korvale
