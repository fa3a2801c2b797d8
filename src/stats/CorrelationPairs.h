#pragma once
// Where the correlation functions' pairs come from: which pairs they take,
// the straightforward scan of all of them, and the indexed search that
// lists a block of crystals' pairs (on several threads) for the sums.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/PartnerGrid.h"
#include "geometry/BoundingBox.h"
#include "stats/CorrelationPairTerms.h"
#include "stats/EdgeCorrection.h"
#include "stats/TestDistanceLadder.h"

namespace korvale {

class CrystalArray;
struct CorrelationOptions;
struct RunContext;
struct Stats;
class WorkerPool;

namespace cf {

// Which pairs the correlation functions take: those of the first numXls
// crystals nearer than c + hMax, the kernel's half-width and the last test
// distance. (The count of a hull's draws must take exactly these.)
struct PairScope {
    int numXls;
    double c, hMax;
};
PairScope ScopeOf(const CorrelationOptions& options, const Stats& stats, const CrystalArray& xls);

// What a crystal's pairs read of it as a partner, in one cache line: its
// centre, mark, border distance and last l with g >= h_l. The pairs read
// this in an order that is random in space, so one line per partner instead
// of one per array saves most of the memory traffic.
struct alignas(64) PartnerData {
    double x, y, z, mark, border;
    int lastGuard;
};

// What the indexed passes read: the crystals side by side, and the figures
// of the test distances and the kernel.
struct IndexedInputs {
    std::size_t count;
    const Point3DFloat* centre;
    const double* marks;
    const double* border;
    const int* lastGuard;       // per crystal, the last l with g >= h_l
    const PartnerData* record;  // the same per crystal, in one cache line
    int n;
    std::size_t len;  // n + 1
    const double* h;
    double c, reach;   // reach = c + h_n
    bool ascending;    // the test distances ascend (and c > 0)
    bool countGuards;  // the L guard counts are counted apart (steps)
    const Ladder* ladder;
    KernelSetup kernel;
    std::int32_t translationPoints;  // a facet set's Monte Carlo points per pair
};

// Runs run(overlap) with the closed form of the region's translation
// correction, overlap(|dx|, |dy|, |dz|); 0 stands in for a facet set's
// random ones.
template <class Run>
void WithOverlap(const BoundingBox& region, Run&& run) {
    region.visit(PerKind{
        [&](const Cube& k) {
            run([&k](double fx, double fy, double fz) { return CubeOverlap(k, fx, fy, fz); });
        },
        [&](const RectPrism& k) {
            run([&k](double fx, double fy, double fz) { return PrismOverlap(k, fx, fy, fz); });
        },
        [&](const Cylinder& k) {
            run([&k](double fx, double fy, double fz) { return CylinderOverlap(k, fx, fy, fz); });
        },
        [&](const FacetSet&) { run([](double, double, double) { return 0.0; }); },
    });
}

// A query's candidates and the pairs made of them, per thread.
struct Candidates {
    std::vector<std::int32_t> index, lo, kernelLo, kernelHi;
    // The queries of three centres in turn, for a pass whose queries run
    // ahead of its sums.
    struct Ahead {
        std::vector<std::int32_t> index;
        // The grid scratch's list of the candidates instead of index, when
        // it holds one.
        const std::uint16_t* listed = nullptr;
        std::vector<double> squared;
        // Per candidate the correction and the partner's mark, border
        // distance and last guard (exchanged with the lists below when
        // the centre's turn comes).
        std::vector<double> corr, mark, border;
        std::vector<int> lastGuard;
        std::size_t count = 0;
    };
    Ahead ahead[3];
    std::vector<std::uint32_t> reach;
    std::vector<double> squared, d, u, twoOverU, weights;
    // The partners' marks, border distances and last guards, pair by pair.
    std::vector<double> mark, border;
    std::vector<int> lastGuard;
    PartnerGrid::Scratch scratch;

    // The candidates of centre i among `count` centres.
    std::size_t Find(const PartnerGrid& grid, std::size_t i, std::size_t count);
    // Room for the pairs of m candidates (only as much as a query found, so
    // that every thread's buffers stay small on large datasets).
    void Fit(std::size_t m);
};

// The pairs of centres 0 .. count - 1 within reach, as the grid (built on
// them with that reach) finds them.
std::size_t CountPairsWithin(const PartnerGrid& grid, Candidates& found, std::size_t count,
                             double reach);

// What every range of test distances reads of every pair, side by side:
// 2 / u (the same value as each 2 / u of the scan), the first l with
// h_l >= d, and the first l within c of d (0 for a pair whose distance is
// not a finite number, or when the distances are not ascending: those take
// the plain term by term route).
struct Scan {
    double twoOverU;
    int lo, kernelLo;
};
// What the sums read of a pair's partner, copied into the pair lists as
// they are made (so that every range of test distances reads them in turn
// instead of at random places).
struct PairPartner {
    double border, mark;
    int lastGuard;
};
// One thread's slice of a block's pairs.
struct PairSlice {
    std::vector<std::size_t> start;  // per crystal of the slice, its first pair
    std::vector<Scan> scan;
    std::vector<std::int32_t> partner;
    std::vector<PairPartner> partnerData;
    std::vector<double> d, u;
    std::vector<int> kernelHi;          // the last l within c of d
    std::vector<long long> guardSteps;  // differences of the L guard counts
    std::vector<long long> firstCount;  // pairs by lo, for sharing the work
    Candidates found;                   // the slice's query buffers

    // Empty lists for a new block with n test distances (len = n + 1).
    void Clear(std::size_t len);
};

// The pairs of crystals blockStart .. blockEnd - 1, each crystal's partners
// in ascending order, shared out in slices over the pool's threads (slice s
// holds a run of crystals before slice s + 1's). A facet set's edge
// corrections are left for the caller to draw (drawsRandomly).
void GatherBlockPairs(const IndexedInputs& in, const BoundingBox& region, const PartnerGrid& grid,
                      bool drawsRandomly, WorkerPool* pool, std::size_t blockStart,
                      std::size_t blockEnd, std::vector<PairSlice>& slices);

// The sums of the first numXls crystals' pairs from the straightforward scan
// of all pairs (the reference the indexed passes are checked against),
// guardCount counting the centres far enough from the border.
void SumStraightforward(RunContext& ctx, const CorrelationOptions& options,
                        const BoundingBox& region, int numXls, double reach, const double* border,
                        const CFSums& sums, long* guardCount, int n, const double* h, double c);

}  // namespace cf
}  // namespace korvale
