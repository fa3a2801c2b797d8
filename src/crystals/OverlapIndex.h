#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crystals/Crystal.h"
#include "crystals/PlacementTestOptions.h"

namespace korvale {

class CrystalArray;
struct PrefStruct;
class WorkerPool;

// The overlap rules of crystals/Impingement.cpp over the crystals found
// through a CellGrid instead of a scan of the whole array. Each gives the
// same result as its all-pairs form: the crystals it leaves out cannot
// overlap the one asked about, and the others are visited in index order.

// The cut volumes of every crystal by the CorrectedXlVol rule, into `vact`
// (one per crystal, in their order), through an index built here, with the
// helpers (may be none); counts engulfment in numEngulfed.
void IndexedCutVolumes(int& numEngulfed, const std::vector<Crystal>& xls, std::vector<double>& vact,
                       WorkerPool* workers);
// The cut volume of crystal i (never negative) over every crystal of the
// array; counts engulfment in numEngulfed.
double CorrectedXlVol(int& numEngulfed, const CrystalArray& xls, std::size_t i, const Crystal& xl);

// The crystals accepted so far while a simulation is being placed, with the
// index that CrystalIntersectsIndexed searches. Add every accepted crystal
// here instead of pushing it straight into the array.
//
// The index is a uniform grid of cubic cells twice the crystals' spacing
// wide (about eight crystals each), each cell a bucket of centres and radii
// side by side (the crystals beyond a bucket's room go to an overflow list of
// that cell), so a query reads a few short stretches of memory, takes few
// hard-to-foresee branches and never reads the array itself.
// Positions outside the box go to its border cells; a position that is not
// finite turns every later query into a scan of everything.
class PlacementIndex {
  public:
    struct Entry {
        double x, y, z, r;
    };

    // Empty, over the box from low to high (the shape's, see ShapeBox), for
    // about `expected` crystals whose radii are at most maxAbsR in
    // magnitude; call it whenever the array is emptied. Keeps its room.
    void Reset(const Point3DFloat& low, const Point3DFloat& high, double maxAbsR,
               std::size_t expected);
    // Appends the crystal to the array and to the index.
    void Push(CrystalArray& xls, const Crystal& xl);

    std::size_t Count() const { return all_.size(); }
    double MaxAbsRadius() const { return maxAbs_; }
    // The extreme signed radii (-/+ infinity when empty).
    double MaxRadius() const { return maxR_; }
    double MinRadius() const { return minR_; }

    // A query radius a little larger than w, so that rounding in the cell
    // and distance computations can never leave out a crystal at distance w.
    double Slack(double w) const { return w + 1e-9 * (std::fabs(w) + scale_) + 1e-300; }

    // Calls f(entry, index) for every crystal in the cells that meet the
    // cube of half-width w around p (every crystal when p or w is not
    // finite), until f returns true; returns whether one did.
    template <class F>
    bool Visit(const Point3DFloat& p, double w, F&& f) const;

    // Whether the cells take more memory than the caches keep at hand, so
    // that asking for them ahead (Prefetch) pays.
    bool Large() const { return bucket_.size() * sizeof(Entry) > kLargeBytes; }
    // Asks the memory for the cells that Visit(p, w, ...) reads, so that
    // they arrive while the caller is still busy. Only a hint.
    void Prefetch(const Point3DFloat& p, double w) const;
    // Asks the memory, for writing, for where Push will put a crystal at p
    // (its cell's count and the next free places of its bucket). Only a hint.
    void PrefetchPush(const Point3DFloat& p) const;

  private:
    static constexpr std::size_t kBucket = 12;
    static constexpr std::size_t kLargeBytes = std::size_t{2} << 20;
    int AxisOf(double v, double origin, int n) const {
        const double f = (v - origin) * inv_;
        if (!(f > 0)) return 0;  // below the box, or not a number
        const double top = n - 1;
        return f >= top ? static_cast<int>(top) : static_cast<int>(f);
    }
    template <class F>
    bool VisitAll(F& f) const;
    // Calls run(first cell, last cell) for each row of cells along z that
    // meets the cube of half-width w around p (p finite, w a number), until
    // run returns true; returns whether it did.
    template <class Run>
    bool VisitRuns(const Point3DFloat& p, double w, Run&& run) const;

    Point3DFloat origin_;
    double inv_ = 1;
    double scale_ = 0;  // magnitude of the coordinates, for the rounding slack
    int n_[3] = {1, 1, 1};
    bool flat_ = true;  // no cells: every query scans everything
    // Per cell: kBucket entries and their indices, the number held (the
    // bucket's room may be exceeded) and the first of the rest in the
    // overflow list (-1 when none), each chained to the next.
    std::vector<Entry> bucket_;
    std::vector<std::int32_t> bucketIndex_;
    std::vector<std::uint32_t> fill_;
    std::vector<std::int32_t> overflowHead_;
    std::vector<Entry> overflow_;
    std::vector<std::int32_t> overflowIndex_, overflowNext_;
    // Every entry and its index in the order pushed.
    std::vector<Entry> all_;
    std::vector<std::int32_t> allIndex_;

    double maxAbs_ = 0;
    double maxR_ = -INFINITY, minR_ = INFINITY;
};

template <class F>
bool PlacementIndex::VisitAll(F& f) const {
    for (std::size_t k = 0; k < all_.size(); ++k)
        if (f(all_[k], allIndex_[k])) return true;
    return false;
}

template <class Run>
bool PlacementIndex::VisitRuns(const Point3DFloat& p, double w, Run&& run) const {
    const double o[3] = {origin_.x, origin_.y, origin_.z};
    const double c[3] = {p.x, p.y, p.z};
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const double l = c[a] - w, h = c[a] + w;
        lo[a] = AxisOf(l, o[a], n_[a]);
        hi[a] = AxisOf(h, o[a], n_[a]);
    }
    for (int ix = lo[0]; ix <= hi[0]; ++ix)
        for (int iy = lo[1]; iy <= hi[1]; ++iy) {
            const std::size_t row =
                (static_cast<std::size_t>(ix) * static_cast<std::size_t>(n_[1]) +
                 static_cast<std::size_t>(iy)) *
                static_cast<std::size_t>(n_[2]);
            if (run(row + static_cast<std::size_t>(lo[2]), row + static_cast<std::size_t>(hi[2])))
                return true;
        }
    return false;
}

template <class F>
bool PlacementIndex::Visit(const Point3DFloat& p, double w, F&& f) const {
    if (flat_ || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || std::isnan(w))
        return VisitAll(f);
    return VisitRuns(p, w, [&](std::size_t first, std::size_t last) {
        for (std::size_t cell = first; cell <= last; ++cell) {
            const std::uint32_t held = fill_[cell];
            const std::size_t inBucket = held < kBucket ? held : kBucket;
            const Entry* e = &bucket_[cell * kBucket];
            const std::int32_t* id = &bucketIndex_[cell * kBucket];
            for (std::size_t j = 0; j < inBucket; ++j)
                if (f(e[j], id[j])) return true;
            if (held <= kBucket) continue;
            for (std::int32_t k = overflowHead_[cell]; k >= 0;
                 k = overflowNext_[static_cast<std::size_t>(k)])
                if (f(overflow_[static_cast<std::size_t>(k)],
                      overflowIndex_[static_cast<std::size_t>(k)]))
                    return true;
        }
        return false;
    });
}

// CrystalIntersects (same arguments and result) for an array filled through
// the placement index.
int CrystalIntersectsIndexed(const PlacementTestOptions& options, const CrystalArray& xls,
                             const PlacementIndex& index, const Crystal& candidate, bool placement,
                             double F, double beta);

}  // namespace korvale
