#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvale {

// A point of a translation estimate whose cell classes meet in doubt, kept
// until all points are classed and then tested exactly: its index, its
// cell coordinates in the region and in the translate, both classes and
// then the indices of their cells' details.
struct HullCellDoubt {
    std::size_t i;
    double ta[3], tb[3];
    unsigned a, b;
    std::size_t placeA, placeB;
};

// What one thread of the batched translation corrections fills for every
// estimate: the draws of the points that may count and the points in
// doubt.
struct HullCountRoom {
    std::vector<std::uint64_t> kept;
    std::vector<HullCellDoubt> doubts;
};

// The rooms of the batched translation corrections, one per thread of the
// pool (the `part` of ChunkedFor), kept from call to call: a run estimates
// millions of pairs a few hundred at a time, and fresh room would cost its
// allocation on every estimate. Whoever draws corrections on one thread
// owns one (a run's context keeps it on its scratch shelf); its helper
// threads each use their own room during a call.
class HullCorrectionWorkspace {
  public:
    // Room for `slices` threads (kept rooms stay as they are).
    void Fit(std::size_t slices) {
        if (rooms_.size() < slices) rooms_.resize(slices);
    }
    HullCountRoom& Room(std::size_t part) { return rooms_[part]; }

  private:
    std::vector<HullCountRoom> rooms_;
};

}  // namespace korvale
