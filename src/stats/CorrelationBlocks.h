#pragma once
// The correlation functions' pass on several threads (or with a facet set's
// random edge corrections): the pairs of one block of crystals after the
// other are listed on all threads, then summed with each thread owning a
// range of test distances.
#include <vector>

#include "stats/CorrelationPairs.h"

namespace korvale {

class BoundingBox;
struct RunContext;

namespace cf {

// Adds every pair's terms to sums (the record's arrays, indexed by l) and
// the centres' guards to guardCount; the slices (one per thread) collect
// the L guard counts' differences when in.countGuards. Each sum receives
// its terms in the order of the full scan, so the blocks (ctx.pairBlock
// crystals each) change nothing but the memory. A facet set's corrections
// are drawn from ctx.rng in pair order.
void SumInBlocks(RunContext& ctx, const BoundingBox& region, const IndexedInputs& in,
                 const PartnerGrid& grid, const CFSums& sums, long* guardCount,
                 std::vector<PairSlice>& slices);

}  // namespace cf
}  // namespace korvale
