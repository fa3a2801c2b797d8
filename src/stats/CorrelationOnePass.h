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

// Adds every pair's terms to sums (the record's arrays, indexed by l) and
// the centres' guards to guardCount, and the L guard counts' differences
// to guardSteps when in.countGuards, on this thread. A region that is no
// facet set (its corrections have closed forms). The grid is built on
// in.centre with in.reach; found holds the pass's query buffers.
void SumOnePass(RunContext& ctx, const BoundingBox& region, const IndexedInputs& in,
                const PartnerGrid& grid, const CFSums& sums, long* guardCount,
                long long* guardSteps, Candidates& found);

}  // namespace cf
}  // namespace korvale
