#include "stats/CorrelationOnePass.h"

#include <algorithm>
#include <cmath>

#include "core/RunContext.h"
#include "geometry/BoundingBox.h"
#include "stats/CorrelationKernels.h"

namespace korvale::cf {

namespace {

// What the pair sums read of the crystals and the settings.
struct PairInputs {
    const PartnerData* crystal;
    std::size_t count;
    double reach;      // c + h_n
    bool ascending;    // the test distances ascend (and c > 0)
    bool countGuards;  // the L guard counts are counted apart (steps)
    const Ladder* ladder;
    KernelSetup kernel;
};

// The parts of the pass marked always_inline make one loop for the
// compiler, which keeps the pass's values in registers from part to part.

// The centres come in an order that is random in space, so little of their
// partners' data is in the caches when their turn comes. The queries
// therefore run ahead of the sums, and ask the memory for what comes next:
// the cells that centre i + 6's query scans (far ahead: a large set's
// cells come from main memory), the data of centre i + 2's partners (found
// now; only for sets whose records do not stay in the cache), and centre
// i + 1's squared distances and corrections with its partners' fields (from
// their data, asked for a turn before) while centre i's pairs are summed.
// The sums are the same, in the same order.
template <class Overlap>
class QueriesAhead {
  public:
    QueriesAhead(const PartnerData* crystal, std::size_t count, const PartnerGrid& grid,
                 Overlap overlap, Candidates& found)
        : crystal_(crystal),
          count_(count),
          askAhead_(count * sizeof(PartnerData) > kCachedRecords),
          grid_(grid),
          overlap_(overlap),
          found_(found) {
        for (std::size_t q = 0; q < kCellsAhead; ++q) grid_.Prefetch(q, found_.scratch);
        FindIndices(0);
        FindSquares(0);
        FindIndices(1);
    }
    // Centre i's candidates, once the queries of the next ones are under way.
    Candidates::Ahead& Next(std::size_t i) {
        grid_.Prefetch(i + kCellsAhead, found_.scratch);
        FindIndices(i + 2);
        FindSquares(i + 1);
        return found_.ahead[i % 3];
    }

  private:
    __attribute__((always_inline)) void FindIndices(std::size_t q) {
        if (q >= count_) return;
        Candidates::Ahead& a = found_.ahead[q % 3];
        if (a.index.size() < count_ + 2) {
            a.index.resize(count_ + 2);
            a.squared.resize(count_ + 2);
        }
        // The scratch's own lists are read where they are (not copied).
        a.listed = grid_.ListedPartners(q, found_.scratch, a.count);
        if (!a.listed)
            a.count = grid_.PartnerIndices(q, a.index.data(), a.squared.data(), found_.scratch);
        for (std::size_t j = 0; askAhead_ && j < a.count; ++j)
            __builtin_prefetch(crystal_ +
                               static_cast<std::size_t>(a.listed ? a.listed[j] : a.index[j]));
    }
    // The squared distances as the grid computes them (its centres are the
    // same numbers), the corrections of |d| per axis, and the partners'
    // fields: each partner's record read once.
    __attribute__((always_inline)) void FindSquares(std::size_t q) {
        if (q >= count_) return;
        Candidates::Ahead& a = found_.ahead[q % 3];
        // Room for this query's candidates (only as much as queries find, so
        // that large patterns' workspaces stay small).
        const std::size_t need = a.count + 2;
        for (std::vector<double>* v : {&a.corr, &a.mark, &a.border})
            if (v->size() < need) v->resize(2 * need);
        if (a.lastGuard.size() < need) a.lastGuard.resize(2 * need);
        const PartnerData& p = crystal_[q];
        double* const squared = a.squared.data();
        double* const corr = a.corr.data();
        double* const mark = a.mark.data();
        double* const border = a.border.data();
        int* const lastGuard = a.lastGuard.data();
        const std::size_t count = a.count;
        auto fill = [&](const auto* index) __attribute__((always_inline)) {
            for (std::size_t j = 0; j < count; ++j) {
                const PartnerData& c = crystal_[static_cast<std::size_t>(index[j])];
                const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
                squared[j] = dx * dx + dy * dy + dz * dz;
                corr[j] = overlap_(std::fabs(dx), std::fabs(dy), std::fabs(dz));
                mark[j] = c.mark;
                border[j] = c.border;
                lastGuard[j] = c.lastGuard;
            }
        };
        if (a.listed)
            fill(a.listed);
        else
            fill(a.index.data());
    }

    // The queries whose cells are asked for ahead of centre i's sums.
    static constexpr std::size_t kCellsAhead = 6;
    // Up to this many bytes of records stay in the processor's second-level
    // cache, where asking for them ahead costs more than it saves.
    static constexpr std::size_t kCachedRecords = std::size_t{1} << 20;

    const PartnerData* crystal_;
    std::size_t count_;
    bool askAhead_;  // the partners' records are asked for ahead
    const PartnerGrid& grid_;
    Overlap overlap_;
    Candidates& found_;
};

// A centre's pairs within reach, in order, into found's lists (distance,
// correction, the partner's mark, border distance and last guard); their
// number. `regular` tells whether they may take the ranges of the ladder
// (a distance that is not a number sends the crystal the plain way).
inline __attribute__((always_inline)) std::size_t CentrePairs(const PairInputs& in,
                                                              Candidates::Ahead& now,
                                                              Candidates& found, bool& regular) {
    // Copies the compiler can keep in registers across the stores.
    const double reach = in.reach;
    const std::size_t m = now.count;
    found.Fit(m);
    double* const dist = found.d.data();
    double* const corr = now.corr.data();
    double* const marks = now.mark.data();
    double* const border = now.border.data();
    int* const lastGuard = now.lastGuard.data();
    PairDistances(in.kernel, now.squared.data(), dist, m);
    // Mostly all of them are within reach, and the lists stay as they are.
    std::size_t pairs = PlainWithin(in.kernel, dist, m, reach);
    bool plain = in.ascending;
    for (std::size_t j = pairs; j < m; ++j) {
        const double d = dist[j];
        plain = plain && !(d != d);
        dist[pairs] = d;
        corr[pairs] = corr[j];
        marks[pairs] = marks[j];
        border[pairs] = border[j];
        lastGuard[pairs] = lastGuard[j];
        pairs += !(d > reach);
    }
    // The candidates' fields become the pair lists (the query's slot takes
    // the old lists, for a later centre).
    std::swap(now.corr, found.u);
    std::swap(now.mark, found.mark);
    std::swap(now.border, found.border);
    std::swap(now.lastGuard, found.lastGuard);
    regular = plain;
    return pairs;
}

// The terms of a centre's pairs one by one (some distance is not a number,
// or the test distances do not ascend).
void SumPlainCentre(const PairInputs& in, const CFSums& sums, long long* steps,
                    const PartnerData& ci, std::size_t pairs, const Candidates& found) {
    // Copies the compiler can keep in registers across the stores.
    const KernelSetup kernel = in.kernel;
    const bool ascending = in.ascending, countGuards = in.countGuards;
    const Ladder& ladder = *in.ladder;
    const int n = kernel.n;
    for (std::size_t j = 0; j < pairs; ++j) {
        const double d = found.d[j], u = found.u[j];
        const double gk = found.border[j], mk = found.mark[j];
        if (!(ascending && std::isfinite(d))) {
            AddPairTerms(sums, kernel.h, kernel.c, kernel.raeburn, d, u, ci.border, gk, ci.mark, mk,
                         1, n, 1, n);
            continue;
        }
        int pairLo, pairKernelLo, pairKernelHi;
        ladder.Place(d, pairLo, pairKernelLo, pairKernelHi);
        if (countGuards) StepGuards(steps, pairLo, ci.lastGuard, found.lastGuard[j]);
        if (pairLo <= n)
            AddLTerms(sums, pairLo, n, 2 / u, !countGuards, ci.lastGuard, found.lastGuard[j]);
        AddKernelRange(sums, kernel, pairKernelLo, pairKernelHi, d, u, ci.border, gk, ci.mark, mk);
    }
}

// The L guard counts' differences of a centre's pairs: whole counts, so
// centre i's ends are added up once for all its pairs.
void StepCentreGuards(long long* steps, int lastI, std::size_t pairs, const int* lo,
                      const int* lastGuard) {
    long long ownSteps = 0;
    for (std::size_t j = 0; j < pairs; ++j) {
        const int pairLo = lo[j];
        const int lastK = lastGuard[j];
        const long long own = lastI >= pairLo, partner = lastK >= pairLo;
        steps[static_cast<std::size_t>(pairLo)] += own + partner;
        steps[static_cast<std::size_t>(lastK) + 1] -= partner;
        ownSteps += own;
    }
    steps[static_cast<std::size_t>(lastI) + 1] -= ownSteps;
}

// The terms of a centre's pairs through the vector kernels: the L terms
// block by block, the kernel terms over the widest kernel range of them.
inline __attribute__((always_inline)) void SumRegularCentre(const PairInputs& in,
                                                            const CFSums& sums, long long* steps,
                                                            const PartnerData& ci,
                                                            std::size_t pairs, Candidates& found) {
    const KernelSetup& kernel = in.kernel;
    const int n = kernel.n;
    int* const lo = found.lo.data();
    TwoOver(kernel, found.u.data(), found.twoOverU.data(), pairs);
    const int width = in.ladder->PlaceAll(found.d.data(), pairs, lo, found.kernelLo.data(),
                                          found.kernelHi.data(), kernel.wide);
    if (in.countGuards) StepCentreGuards(steps, ci.lastGuard, pairs, lo, found.lastGuard.data());
    AddCentreLTerms(kernel, sums.L, lo, found.twoOverU.data(), pairs, found.reach.data());
    if (!in.countGuards)
        for (std::size_t j = 0; j < pairs; ++j)
            AddLGuards(sums, lo[j], n, ci.lastGuard, found.lastGuard[j]);
    // Room for the weights of every pair at `width` test distances.
    const std::size_t room = 6 * pairs * ((static_cast<std::size_t>(std::max(width, 0)) + 1) / 2);
    if (found.weights.size() < room) found.weights.resize(2 * room);
    AddCentreKernelTerms(sums, kernel, ci.border, ci.mark, width, pairs, found.d.data(),
                         found.u.data(), found.kernelLo.data(), found.kernelHi.data(),
                         found.border.data(), found.mark.data(), found.weights.data());
}

// Every crystal's pairs summed over all test distances as they are found,
// stage by stage (each sum still receives its terms in pair order).
// eachCrystal(i) runs before crystal i's pairs. sums.L has room from index
// -15 on.
template <class Overlap, class EachCrystal>
__attribute__((noinline)) void SumAllPairs(const PairInputs& in, const PartnerGrid& grid,
                                           Overlap overlap, EachCrystal&& eachCrystal,
                                           const CFSums& sums, long long* steps,
                                           Candidates& found) {
    QueriesAhead<Overlap> queries(in.crystal, in.count, grid, overlap, found);
    for (std::size_t i = 0; i < in.count; ++i) {
        eachCrystal(i);
        Candidates::Ahead& now = queries.Next(i);
        const PartnerData& ci = in.crystal[i];
        bool regular = false;
        const std::size_t pairs = CentrePairs(in, now, found, regular);
        if (regular)
            SumRegularCentre(in, sums, steps, ci, pairs, found);
        else
            SumPlainCentre(in, sums, steps, ci, pairs, found);
    }
}

// Copies of the record's sums with room for blocks of sixteen below l = 1
// (L) and for the kernel terms' lanes past n (as the test distances),
// copied back by Return.
class RoomySums {
  public:
    RoomySums(const CFSums& record, std::size_t len, std::size_t padded)
        : record_(record), len_(len), sums_(8 * (kBelow + padded)), counts_(2 * padded) {
        double* at[8];
        Arrays(record_, at);
        for (std::size_t q = 0; q < 8; ++q) {
            room_[q] = sums_.data() + q * (kBelow + padded) + kBelow;
            std::copy(at[q], at[q] + len, room_[q]);
        }
        std::copy(record.pairCount, record.pairCount + len, counts_.data());
        std::copy(record.guardPairCount, record.guardPairCount + len, counts_.data() + padded);
        roomy_ = CFSums{room_[0], room_[1], room_[2], room_[3],       room_[4],
                        room_[5], room_[6], room_[7], counts_.data(), counts_.data() + padded};
    }
    const CFSums& Sums() const { return roomy_; }
    void Return() const {
        double* at[8];
        Arrays(record_, at);
        for (std::size_t q = 0; q < 8; ++q) std::copy(room_[q], room_[q] + len_, at[q]);
        std::copy(roomy_.pairCount, roomy_.pairCount + len_, record_.pairCount);
        std::copy(roomy_.guardPairCount, roomy_.guardPairCount + len_, record_.guardPairCount);
    }

  private:
    static constexpr std::size_t kBelow = 16;
    static void Arrays(const CFSums& s, double* (&at)[8]) {
        double* const all[8] = {s.L, s.Lgd, s.PCF, s.MCF, s.MCF3, s.PCFgd, s.MCFgd, s.MCF3gd};
        std::copy(all, all + 8, at);
    }

    CFSums record_, roomy_{};
    std::size_t len_;
    std::vector<double> sums_;
    std::vector<long> counts_;
    double* room_[8] = {};
};

}  // namespace

void SumOnePass(RunContext& ctx, const BoundingBox& region, const IndexedInputs& in,
                const PartnerGrid& grid, const CFSums& sums, long* guardCount,
                long long* guardSteps, Candidates& found) {
    const PairInputs inputs{in.record,      in.count,  in.reach, in.ascending,
                            in.countGuards, in.ladder, in.kernel};
    const RoomySums roomy(sums, in.len, 2 * in.len + 2);
    // With ascending test distances a centre is at least h_l from the border
    // for l = 1 .. its last guarded l: whole counts, kept as differences and
    // added up at the end.
    const bool ascending = in.ascending;
    std::vector<long> centreSteps(ascending ? in.len + 1 : 0);
    found.scratch.inOrder = true;  // queried for i = 0, 1, 2, ...
    WithOverlap(region, [&](auto overlap) {
        SumAllPairs(
            inputs, grid, overlap,
            [&](std::size_t i) {
                ctx.reporter.progress(static_cast<double>(i));
                if (!ascending) {
                    AddCentreGuards(guardCount, in.h, in.n, in.border[i]);
                } else if (in.lastGuard[i] >= 1) {
                    ++centreSteps[1];
                    --centreSteps[static_cast<std::size_t>(in.lastGuard[i]) + 1];
                }
            },
            roomy.Sums(), guardSteps, found);
    });
    for (long l = 1, running = 0; ascending && l <= in.n; ++l) {
        running += centreSteps[static_cast<std::size_t>(l)];
        guardCount[static_cast<std::size_t>(l)] += running;
    }
    roomy.Return();
}

}  // namespace korvale::cf
