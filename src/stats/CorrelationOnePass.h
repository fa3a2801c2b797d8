#pragma once
// The correlation functions' pass on one thread: every crystal's pairs are
// summed as the index finds them, over all test distances at once, with no
// pair lists.
#include <vector>

#include "stats/CorrelationPairs.h"

namespace korvale {

class BoundingBox;
struct RunContext;

namespace cf {

// What a crystal's pairs read of it as a partner, in one cache line: its
// centre, mark, border distance and last l with g >= h_l. The pairs read
// this in an order that is random in space, so one line per partner instead
// of one per array saves most of the memory traffic.
struct alignas(64) PartnerData {
    double x, y, z, mark, border;
    int lastGuard;
};

// Adds every pair's terms to sums (the record's arrays, indexed by l) and
// the centres' guards to guardCount, and the L guard counts' differences
// to guardSteps when in.countGuards, on this thread. A region that is no
// facet set (its corrections have closed forms). The grid is built on
// in.centre with in.reach; crystal and found are the pass's storage.
void SumOnePass(RunContext& ctx, const BoundingBox& region, const IndexedInputs& in,
                const PartnerGrid& grid, const CFSums& sums, long* guardCount,
                long long* guardSteps, std::vector<PartnerData>& crystal, Candidates& found);

}  // namespace cf
}  // namespace korvale
