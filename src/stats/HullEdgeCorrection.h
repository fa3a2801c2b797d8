#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"
#include "core/Rand48.h"
#include "stats/HullCorrectionWorkspace.h"

namespace korvale {

class HoleSet;
class SideSet;
class WorkerPool;

// The Monte Carlo estimates over a facet-set region (a hull) made fast: the
// point tests answered by the region's classification grid, and the points
// of many estimates tested on several threads. Each estimate draws a known
// number of points, so every one can start from the generator state the
// one-by-one loop would reach (the generator skipped ahead), and the
// generator ends exactly where that loop leaves it. Answers and draws are
// those of the loops, whatever the number of threads.

// Whether the facet-set estimates below can serve this region (a facet set
// with its quick-reject cube, companions displaced alike and a usable
// grid). When false the callers keep their loops.
bool HullEstimatesApply(const SideSet& region);

// The translation edge corrections of `count` pairs in order, pair j
// translated by offsets[j] (p - q of the pair): for each, the volume that
// TranslationCorrection::OffsetIntersectVol estimates with
// `pointsPerPair` points from its sampling cube, written to volumes[j].
// The pool's threads count in the workspace's rooms.
void HullTranslationCorrections(const SideSet& region, const Point3DFloat* offsets,
                                std::size_t count, std::int32_t pointsPerPair, Rand48& rng,
                                WorkerPool* pool, HullCorrectionWorkspace& workspace,
                                double* volumes);

// The draws HullTranslationCorrections makes for `pairs` pairs.
std::uint64_t HullTranslationDraws(std::size_t pairs, std::int32_t pointsPerPair);

// Hands out the translation corrections of a hull's pairs in pair order,
// drawing them a batch of pairs at a time (on all threads) as they are
// asked for, so that the caller's progress keeps moving.
class HullCorrectionQueue {
  public:
    HullCorrectionQueue(const SideSet& region, std::int32_t pointsPerPair, Rand48& rng,
                        WorkerPool* pool, HullCorrectionWorkspace& workspace)
        : region_(region),
          pointsPerPair_(pointsPerPair),
          rng_(rng),
          pool_(pool),
          workspace_(workspace) {}
    // The next pair's offset p - q.
    void Add(const Point3DFloat& offset) { offsets_.push_back(offset); }
    // The next pair's correction.
    double Next();

  private:
    const SideSet& region_;
    std::int32_t pointsPerPair_;
    Rand48& rng_;
    WorkerPool* pool_;
    HullCorrectionWorkspace& workspace_;
    std::vector<Point3DFloat> offsets_;
    std::vector<double> volumes_;
    std::size_t next_ = 0;
};

// The guard-area volume of a facet set without holes or with them (may be
// none), as VolumeMinusGuard estimates it with `reps` points drawn from the
// quick-reject cube: the points inside the region, those among them
// farther than h from its border (and every hole), scaled by the region's
// volume.
double HullVolumeMinusGuard(const SideSet& region, const HoleSet* holes, double h,
                            std::int32_t reps, Rand48& rng, WorkerPool* pool);

// The guard-area volumes of several distances at once: volumes[j] is what
// HullVolumeMinusGuard(region, holes, distances[j], reps, ...) gives when
// called for j = 0, 1, ... one after another (its draws follow each other).
void HullVolumesMinusGuard(const SideSet& region, const HoleSet* holes, const double* distances,
                           std::size_t count, std::int32_t reps, Rand48& rng, WorkerPool* pool,
                           double* volumes);

// The draws HullVolumesMinusGuard makes for `count` distances.
std::uint64_t HullGuardDraws(std::size_t count, std::int32_t reps);

// The guard volumes that the correlation functions ask for one distance
// after another: for l = 1 .. n (h[1 .. n] the test distances) with
// guardCount[l] >= 1 the value VolumeMinusGuard would give at h[l] in that
// order, 0 elsewhere; indexed like h.
std::vector<double> HullGuardVolumes(const SideSet& region, const HoleSet* holes,
                                     const std::vector<double>& h,
                                     const std::vector<long>& guardCount, std::int32_t reps,
                                     Rand48& rng, WorkerPool* pool);

}  // namespace korvale
