/*
 * Sums the pair terms of the correlation functions block by block, on several threads. For each
 * block the pairs are gathered in parallel, their random edge corrections are drawn serially, the
 * test distances are divided into ranges of similar work, and each range is then summed over all
 * the block's pairs by one thread. The slices carry the pairs between these steps and are reused
 * by the next block. As the ranges are disjoint and the pairs are visited in the same order in
 * each, the sums need no locks and do not depend on how the ranges are cut.
 */
#include "stats/CorrelationBlocks.h"

#include <algorithm>

#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "geometry/BoundingBox.h"
#include "stats/EdgeCorrection.h"
#include "stats/HullEdgeCorrection.h"

namespace korvale::cf {

namespace {

// Progress and the centres' guards of a block, crystal by crystal, and (for
// facet sets) the random edge corrections in pair order, on this thread.
void DrawBlockCorrections(RunContext& ctx, const BoundingBox& region, const IndexedInputs& in,
                          TranslationCorrection& correction, long* guardCount,
                          std::size_t blockStart, std::vector<PairSlice>& slices) {
    // Only facet sets draw here; for other regions the pairs keep the corrections they already
    // have.
    const bool drawsRandomly = region.is<FacetSet>();
    // A hull's corrections are drawn for many pairs at once.
    const bool hullBatches = drawsRandomly && HullEstimatesApply(region);
    HullCorrectionQueue hull(region, in.translationPoints, ctx.rng, WorkersOf(ctx),
                             ctx.scratch->Get<HullCorrectionWorkspace>());
    // All pairs are queued before the first result is taken. This loop and the one below must
    // visit them in the same order, since Next() is matched to its pair by position alone.
    for (std::size_t i = blockStart, s = 0; hullBatches && s < slices.size(); ++s)
        for (std::size_t local = 0; local + 1 < slices[s].start.size(); ++local, ++i)
            for (std::size_t q = slices[s].start[local]; q < slices[s].start[local + 1]; ++q)
                hull.Add(in.centre[i] - in.centre[static_cast<std::size_t>(slices[s].partner[q])]);
    // The crystal index runs on from slice to slice, so the slices must hold consecutive crystals
    // in order. Each start array has one entry more than its slice has crystals: the pairs of
    // crystal local are start[local] .. start[local + 1] - 1.
    std::size_t i = blockStart;
    for (PairSlice& slice : slices) {
        for (std::size_t local = 0; local + 1 < slice.start.size(); ++local, ++i) {
            ctx.reporter.progress(static_cast<double>(i));
            AddCentreGuards(guardCount, in.h, in.n, in.border[i]);
            if (!drawsRandomly) continue;
            for (std::size_t q = slice.start[local]; q < slice.start[local + 1]; ++q) {
                slice.u[q] =
                    hullBatches
                        ? hull.Next()
                        : correction.OffsetIntersectVol(
                              in.centre[i], in.centre[static_cast<std::size_t>(slice.partner[q])]);
                // A pair is listed once, with the partner after the centre, but counts in both
                // directions, hence the 2.
                slice.scan[q].twoOverU = 2 / slice.u[q];
            }
        }
    }
}

// The test distances shared out in `ranges` runs by the work they receive:
// every pair from its first l on, and a few kernel terms near it. Range r
// is rangeStart[r] .. rangeStart[r + 1] - 1.
std::vector<int> ShareTestDistances(const std::vector<PairSlice>& slices, int n, std::size_t len,
                                    std::size_t ranges) {
    // With ten pairs starting at each of four distances the work is 810, 820, 830 and 840, in
    // total 3300. For two ranges the boundary falls where the sum reaches 1650: 1630 after l = 2
    // is too little, 2460 after l = 3 is enough, so the ranges are 1 .. 3 and 4 .. 4.
    std::vector<double> work(len + 1, 0);
    long long running = 0;
    for (int l = 1; l <= n; ++l) {
        long long here = 0;
        for (const PairSlice& slice : slices) here += slice.firstCount[static_cast<std::size_t>(l)];
        running += here;
        // An L term is one addition; a kernel term costs some forty.
        work[static_cast<std::size_t>(l)] =
            static_cast<double>(running) + 80.0 * static_cast<double>(here);
    }
    double total = 0;
    for (int l = 1; l <= n; ++l) total += work[static_cast<std::size_t>(l)];
    // Entries that are never reached keep n + 1, which makes their ranges empty. The last entry is
    // never overwritten, so the final range always ends at n.
    std::vector<int> rangeStart(ranges + 1, n + 1);
    rangeStart[0] = 1;
    double sum = 0;
    std::size_t next = 1;
    for (int l = 1; l <= n && next < ranges; ++l) {
        sum += work[static_cast<std::size_t>(l)];
        // At most one boundary is set per l, so a single heavy distance cannot produce several
        // cuts at the same place.
        if (sum >= total * static_cast<double>(next) / static_cast<double>(ranges))
            rangeStart[next++] = l + 1;
    }
    return rangeStart;
}

// One thread's sums of test distances a .. b, kept apart from the other
// threads' (no shared cache lines while adding), starting from the record's
// values and copied back at the end.
class RangeSums {
  public:
    // The private arrays have the full length so that l indexes them as it does the record. mine_
    // points into them, so a copy of this object would still add to the original's arrays.
    RangeSums(const CFSums& record, std::size_t len, int a, int b)
        : record_(record),
          a_(a),
          b_(b),
          sums_(8, std::vector<double>(len)),
          counts_(2, std::vector<long>(len)) {
        mine_ = CFSums{sums_[0].data(),   sums_[1].data(),  sums_[2].data(), sums_[3].data(),
                       sums_[4].data(),   sums_[5].data(),  sums_[6].data(), sums_[7].data(),
                       counts_[0].data(), counts_[1].data()};
        // Starting from the record's values rather than from zero keeps the order of the
        // floating-point additions, and so the rounding, the same as when adding to the record
        // directly.
        Exchange(record_, mine_);
    }
    const CFSums& Sums() const { return mine_; }
    // Overwrites the record's entries a .. b; nothing reaches the record unless this is called.
    void Return() const { Exchange(mine_, record_); }

  private:
    void Exchange(const CFSums& from, const CFSums& to) const {
        double* const source[8] = {from.L,    from.Lgd,   from.PCF,   from.MCF,
                                   from.MCF3, from.PCFgd, from.MCFgd, from.MCF3gd};
        double* const target[8] = {to.L,    to.Lgd,   to.PCF,   to.MCF,
                                   to.MCF3, to.PCFgd, to.MCFgd, to.MCF3gd};
        // Entries outside a .. b belong to other threads and must not be touched.
        for (int l = a_; l <= b_; ++l) {
            const std::size_t ls = static_cast<std::size_t>(l);
            for (int q = 0; q < 8; ++q) target[q][ls] = source[q][ls];
            to.pairCount[ls] = from.pairCount[ls];
            to.guardPairCount[ls] = from.guardPairCount[ls];
        }
    }

    CFSums record_, mine_{};
    int a_, b_;
    std::vector<std::vector<double>> sums_;
    std::vector<std::vector<long>> counts_;
};

// The terms of every pair of the block at test distances a .. b, in pair
// order.
void SumRange(const IndexedInputs& in, const std::vector<PairSlice>& slices, std::size_t blockStart,
              int a, int b, const CFSums& mine) {
    const KernelSetup& kernel = in.kernel;
    std::size_t i = blockStart;
    for (const PairSlice& slice : slices) {
        for (std::size_t local = 0; local + 1 < slice.start.size(); ++local, ++i) {
            const double gi = in.border[i];
            const double mi = in.marks[i];
            const int lastI = in.lastGuard[i];
            const Scan* const scan = slice.scan.data();
            const PairPartner* const partner = slice.partnerData.data();
            for (std::size_t q = slice.start[local]; q < slice.start[local + 1]; ++q) {
                // Nothing for this range below the pair's first kernel term.
                const int firstKernel = scan[q].kernelLo;
                // The kernel window reaches to both sides of d, so the first kernel term comes no
                // later than the first L term, and skipping here loses no L term either.
                if (firstKernel > b) continue;
                const PairPartner& k = partner[q];
                // Test distances start at 1, so 0 is no real first term; such a pair is handed
                // over with the whole range a .. b.
                if (firstKernel == 0) {
                    AddPairTerms(mine, in.h, in.c, kernel.raeburn, slice.d[q], slice.u[q], gi,
                                 k.border, mi, k.mark, a, b, a, b);
                    continue;
                }
                const int lo = scan[q].lo;
                // L is cumulative: the pair counts from lo up to the end of the range. For a range
                // 4 .. 6, lo = 3 gives 4 .. 6 and lo = 5 gives 5 .. 6.
                if (lo <= b)
                    AddLTerms(mine, std::max(lo, a), b, scan[q].twoOverU, !in.countGuards, lastI,
                              k.lastGuard);
                // The kernel span is cut to this range; a span 2 .. 5 gives 4 .. 5 to the range 4
                // .. 9 and leaves 2 .. 3 to the range below.
                const int kernelLo = std::max(firstKernel, a);
                const int kernelHi = std::min(slice.kernelHi[q], b);
                if (kernelLo > kernelHi) continue;
                AddKernelRange(mine, kernel, kernelLo, kernelHi, slice.d[q], slice.u[q], gi,
                               k.border, mi, k.mark);
            }
        }
    }
}

}  // namespace

void SumInBlocks(RunContext& ctx, const BoundingBox& region, const IndexedInputs& in,
                 const PartnerGrid& grid, const CFSums& sums, long* guardCount,
                 std::vector<PairSlice>& slices) {
    WorkerPool* const pool = WorkersOf(ctx);
    const std::size_t threadCount = ParallelSlices(pool);
    const bool drawsRandomly = region.is<FacetSet>();
    // At least one crystal per block, or the loop below would not advance.
    const std::size_t block = std::max<std::size_t>(ctx.pairBlock, 1);
    const std::size_t ranges = std::max<std::size_t>(
        1, std::min<std::size_t>(threadCount, static_cast<std::size_t>(std::max(in.n, 0))));
    for (PairSlice& slice : slices) slice.found.scratch.inOrder = false;
    TranslationCorrection correction(ctx, region, in.translationPoints);
    for (std::size_t blockStart = 0; blockStart < in.count; blockStart += block) {
        const std::size_t blockEnd = std::min(in.count, blockStart + block);
        GatherBlockPairs(in, region, grid, drawsRandomly, pool, blockStart, blockEnd, slices);
        // This must stay between gathering and summing: it needs the list of pairs, and SumRange
        // reads the u and twoOverU it stores.
        DrawBlockCorrections(ctx, region, in, correction, guardCount, blockStart, slices);
        const std::vector<int> rangeStart = ShareTestDistances(slices, in.n, in.len, ranges);
        ParallelFor(pool, ranges, [&](std::size_t, std::size_t firstRange, std::size_t lastRange) {
            for (std::size_t range = firstRange; range < lastRange; ++range) {
                const int a = rangeStart[range], b = rangeStart[range + 1] - 1;
                if (a > b) continue;
                const RangeSums mine(sums, in.len, a, b);
                SumRange(in, slices, blockStart, a, b, mine.Sums());
                mine.Return();
            }
        });
    }
}

}  // namespace korvale::cf
