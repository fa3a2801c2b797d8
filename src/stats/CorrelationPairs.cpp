/*
 * Finds the pairs of crystals within reach of each other and either stores them or sums them at
 * once. On the indexed route a grid offers each centre's candidates, whose distances are then
 * tested; GatherBlockPairs does this for one block of centres in parallel, each part appending to
 * a PairSlice of its own. A stored pair carries its edge correction and the test distances at
 * which its terms begin. SumStraightforward needs no grid and adds each pair's terms as it meets
 * the pair.
 */
#include "stats/CorrelationPairs.h"

#include <algorithm>
#include <cmath>

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "stats/CorrelationOptions.h"
#include "stats/Stats.h"

namespace korvale::cf {

// The kernel's half-width scales with the crystals' spacing: intensity 0.001 has cube root 0.1, so
// a kernelC of 0.15 gives 1.5. Test distances count from 1, so index n is the last.
PairScope ScopeOf(const CorrelationOptions& options, const Stats& stats, const CrystalArray& xls) {
    const int n = stats.numTestDistances;
    return {std::min<int>(stats.numXlsUsed, static_cast<int>(xls.size())),
            options.kernelC / CubeRoot(stats.intensity),
            n >= 1 ? stats.testDistances[static_cast<std::size_t>(n)] : 0};
}

// Leaves the candidates in index and squared, where the next call overwrites them; the buffers
// only grow.
std::size_t Candidates::Find(const PartnerGrid& grid, std::size_t i, std::size_t count) {
    if (index.size() < count + 2) {
        index.resize(count + 2);
        squared.resize(count + 2);
    }
    return grid.Partners(i, index.data(), squared.data(), scratch);
}

// The size of d decides for all the lists. Growing to twice the need spares later calls: m = 100
// makes room for 202, enough up to m = 200.
void Candidates::Fit(std::size_t m) {
    if (d.size() >= m + 2) return;
    const std::size_t room = 2 * m + 2;
    for (std::vector<std::int32_t>* v : {&lo, &kernelLo, &kernelHi}) v->resize(room);
    reach.resize(room);
    lastGuard.resize(room);
    for (std::vector<double>* v : {&d, &u, &twoOverU, &mark, &border}) v->resize(room);
}

std::size_t CountPairsWithin(const PartnerGrid& grid, Candidates& found, std::size_t count,
                             double reach) {
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t m = found.Find(grid, i, count);
        // Written as a negation so that a distance that is not a number counts, just as
        // GatherSlice keeps it.
        for (std::size_t j = 0; j < m; ++j)
            if (!(std::sqrt(found.squared[j]) > reach)) ++pairs;
    }
    return pairs;
}

// The vectors keep their capacity for the next block. guardSteps is not reset, so the steps of
// successive blocks add up.
void PairSlice::Clear(std::size_t len) {
    start.clear();
    scan.clear();
    partner.clear();
    partnerData.clear();
    d.clear();
    u.clear();
    kernelHi.clear();
    firstCount.assign(len + 1, 0);
}

namespace {

// The pairs of crystals first .. last - 1 appended to one slice.
template <class Overlap>
void GatherSlice(const IndexedInputs& in, const PartnerGrid& grid, Overlap overlap,
                 bool drawsRandomly, std::size_t first, std::size_t last, PairSlice& out) {
    const int n = in.n;
    // A starting size, not a limit.
    const std::size_t expected = (last - first) * 128;
    out.start.reserve(last - first + 1);
    out.partner.reserve(expected);
    out.partnerData.reserve(expected);
    out.d.reserve(expected);
    out.u.reserve(expected);
    out.scan.reserve(expected);
    out.kernelHi.reserve(expected);
    Candidates& found = out.found;
    for (std::size_t i = first; i < last; ++i) {
        // Centres with 3, 0 and 2 pairs give starts 0, 3, 3 and, from the push after the loop, 5:
        // each centre's pairs end where the next one's begin.
        out.start.push_back(out.partner.size());
        const std::size_t m = found.Find(grid, i, in.count);
        const Point3DFloat ci = in.centre[i];
        for (std::size_t j = 0; j < m; ++j) {
            const std::int32_t k = found.index[j];
            const auto ks = static_cast<std::size_t>(k);
            const double d = std::sqrt(found.squared[j]);
            if (d > in.reach) continue;
            const PartnerData& ck = in.record[ks];
            const double u =
                overlap(std::fabs(ci.x - ck.x), std::fabs(ci.y - ck.y), std::fabs(ci.z - ck.z));
            out.partner.push_back(k);
            out.partnerData.push_back(PairPartner{ck.border, ck.mark, ck.lastGuard});
            out.d.push_back(d);
            out.u.push_back(u);
            const bool regular = in.ascending && std::isfinite(d);
            // A pair the ladder cannot place keeps the full range 1 .. n, and its scan entry holds
            // 0 instead of a kernelLo.
            int lo = 1, kernelLo = 1, kernelHi = n;
            if (regular) in.ladder->Place(d, lo, kernelLo, kernelHi);
            out.scan.push_back(Scan{drawsRandomly ? 0 : 2 / u, lo, regular ? kernelLo : 0});
            out.kernelHi.push_back(kernelHi);
            // Pairs that start past the last test distance share slot n + 1, so firstCount must
            // reach that index.
            ++out.firstCount[static_cast<std::size_t>(std::min(lo, n + 1))];
            if (in.countGuards && regular)
                StepGuards(out.guardSteps.data(), lo, in.lastGuard[i], ck.lastGuard);
        }
    }
    out.start.push_back(out.partner.size());
}

}  // namespace

void GatherBlockPairs(const IndexedInputs& in, const BoundingBox& region, const PartnerGrid& grid,
                      bool drawsRandomly, WorkerPool* pool, std::size_t blockStart,
                      std::size_t blockEnd, std::vector<PairSlice>& slices) {
    // Clearing comes before the parallel part, so a slice that gets no part is left empty, not
    // holding the last block's pairs.
    for (PairSlice& slice : slices) slice.Clear(in.len);
    WithOverlap(region, [&](auto overlap) {
        ParallelFor(pool, blockEnd - blockStart,
                    [&](std::size_t part, std::size_t from, std::size_t to) {
                        GatherSlice(in, grid, overlap, drawsRandomly, blockStart + from,
                                    blockStart + to, slices[part]);
                    });
    });
}

void SumStraightforward(RunContext& ctx, const CorrelationOptions& options,
                        const BoundingBox& region, int numXls, double reach, const double* border,
                        const CFSums& sums, long* guardCount, int n, const double* h, double c) {
    const CrystalArray& xls = *region.crystals;
    auto mark = [&](const Crystal& xl) { return options.volumeMarks ? xl.vext : xl.r; };
    TranslationCorrection correction(ctx, region, options.translationPoints);
    for (int i = 0; i < numXls; ++i) {
        ctx.reporter.progress(i);
        const Crystal& xi = xls.xls[static_cast<std::size_t>(i)];
        const double gi = border[static_cast<std::size_t>(i)];
        AddCentreGuards(guardCount, h, n, gi);
        // Each unordered pair once: the factor 2 and the two guard tests
        // account for both orderings.
        for (int k = i + 1; k < numXls; ++k) {
            const Crystal& xk = xls.xls[static_cast<std::size_t>(k)];
            const double d = xi.center.Distance(xk.center);
            // Tested before the correction is computed, so distant pairs cost only a distance.
            if (d > reach) continue;
            const double u = correction.OffsetIntersectVol(xi.center, xk.center);
            // Full ranges, as each h_l is compared with d inside; the test distances need not
            // ascend here.
            AddPairTerms(sums, h, c, options.raeburn, d, u, gi, border[static_cast<std::size_t>(k)],
                         mark(xi), mark(xk), 1, n, 1, n);
        }
    }
}

}  // namespace korvale::cf
